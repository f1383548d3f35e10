// The generic REST service: holds the service URL, the authenticator, default headers, the
// HTTP transport and the User-Agent, and executes requests built by RequestBuilder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/authenticator.h"
#include "core/call_error.h"
#include "core/detailed_response.h"
#include "core/request.h"
#include "platform/http/transport.h"
#include "platform/result.h"

namespace vexa::core {

inline constexpr const char* SDK_CORE_VERSION = "4.3.0";

inline constexpr const char* ERRORMSG_NO_AUTHENTICATOR = "Authentication information was not properly configured.";
inline constexpr const char* ERRORMSG_SSL_VERIFICATION_FAILED =
    "The connection failed because the SSL certificate is not valid. To use a self-signed "
    "certificate, disable verification of the server's SSL certificate by invoking the "
    "DisableSSLVerification() function on your service instance and/or use the "
    "DisableSSLVerification option of the authenticator.";

// Kept by the service through a shared pointer: the service writes its URL back into it.
struct ServiceOptions {
  std::string URL;
  std::shared_ptr<core::Authenticator> Authenticator;
};

// Where Request puts a successful answer:
//   std::monostate      nowhere: the body is not used
//   DecodeJSON          a JSON body parsed into DetailedResponse::Result only (no copy)
//   DecodeJSONObject    as DecodeJSON, for a holder of named properties: the body must be a
//                       JSON object or null; any other JSON value does not decode
//   std::string*        a non-JSON body as text, into the variable (Result holds its bytes)
//   Stream*             the body as a stream, into the variable alone
struct DecodeJSON {};
struct DecodeJSONObject {};
using ResultTarget = std::variant<std::monostate, DecodeJSON, DecodeJSONObject, std::string*, Stream*>;

class BaseService {
 public:
  // Refuses a URL with surrounding "{", "}" or "\"", a missing authenticator and one that
  // does not validate. The transport has the default 30-second limit per exchange.
  [[nodiscard]] static Result<BaseService> NewBaseService(std::shared_ptr<ServiceOptions> options);

  std::shared_ptr<ServiceOptions> Options;
  std::optional<core::Headers> DefaultHeaders;  // absent until set
  std::shared_ptr<platform::http::Transport> Client;
  std::string UserAgent;

  // Applies URL and DISABLE_SSL from the service's external properties, if it has any
  // (`credentialFile` as for getServiceProperties).
  [[nodiscard]] Result<void> ConfigureService(const std::string& serviceName, const std::string& credentialFile = {});
  [[nodiscard]] Result<void> SetServiceURL(const std::string& url);
  [[nodiscard]] Result<void> SetURL(const std::string& url) { return SetServiceURL(url); }
  std::string GetServiceURL() const { return Options->URL; }
  void SetDefaultHeaders(core::Headers headers) { DefaultHeaders = std::move(headers); }
  void SetHTTPClient(std::shared_ptr<platform::http::Transport> client) { Client = std::move(client); }
  // Replaces the transport by one that does not verify server certificates (and keeps the trace).
  void DisableSSLVerification();
  // What turned certificate checks off, as a user should read it ("ZANTIC_ZQX_DISABLE_SSL=true
  // in the environment"); nullopt while they are on.
  const std::optional<std::string>& CertificateChecksOffBy() const { return checksOffBy_; }
  // What the transports that this service makes are made with (the certificate setting among
  // them), and a new transport made with other settings: read, change and set them back.
  const platform::http::TransportOptions& GetTransportOptions() const { return transportOptions_; }
  void SetTransportOptions(platform::http::TransportOptions options);
  // An empty text restores the default.
  void SetUserAgent(const std::string& userAgent);

  // Completes the headers (defaults, User-Agent), authenticates, sends, and classifies the
  // answer: 200 to 299 is decoded into `result`; anything else is an error whose text is the
  // server's message or the reason phrase, with the DetailedResponse attached.
  [[nodiscard]] CallResult<DetailedResponse> Request(core::Request& request, ResultTarget result = {});

 private:
  BaseService() = default;
  // Authenticates the request and sends it; the answer as the transport gave it.
  [[nodiscard]] CallResult<platform::http::Response> authenticateAndSend(core::Request& request);
  // The same, with the service's connection made while the authenticator waits for its server
  // (the token request runs on a thread of its own); nullopt when no thread can be had.
  [[nodiscard]] std::optional<CallResult<platform::http::Response>> authenticateWhileConnecting(core::Request& request);
  // What the transports that this service makes are made with.
  platform::http::TransportOptions transportOptions_;
  std::optional<std::string> checksOffBy_;
};

// "orvane-cpp-sdk-core-4.3.0 (arch=amd64; os=linux; cpp.version=gcc-12.2.0)".
std::string buildUserAgent();

// "1", "t", "T", "true", "TRUE", "True" -> true; everything else false.
bool ParseBoolText(const std::string& text);

}  // namespace vexa::core
