#include "core/base_service.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "core/config_utils.h"
#include "core/helpers.h"
#include "platform/json/document.h"
#include "platform/os/pages.h"

namespace vexa::core {
namespace {

Bytes toBytes(const std::string& body) {
  return Bytes(body.begin(), body.end());
}

// The body as bytes, in pieces, letting the system take back each copied piece of the text, so
// that a large body is not held twice; the text is gone afterwards.
Bytes takeBytes(std::string& body) {
  constexpr std::size_t kPiece = std::size_t{4} << 20;
  Bytes bytes;
  bytes.reserve(body.size());
  for (std::size_t at = 0; at < body.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, body.size() - at);
    bytes.insert(bytes.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
                 body.begin() + static_cast<std::ptrdiff_t>(at + n));
    platform::os::ReleasePages(body.data() + at, n);
  }
  body = std::string();
  return bytes;
}

// Whether a JSON text may start with this character (after white space).
bool couldStartJson(char c) {
  return c == '{' || c == '[' || c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n';
}

// The message of a decoded error body; the first rule that applies wins. An "errors" list
// counts only when it has a first element to take the message from.
std::string errorMessage(const platform::json::Value& body, int statusCode) {
  if (const auto* errors = body.Find("errors"); errors != nullptr && errors->IsArray() && errors->Size() > 0) {
    bool wellFormed = true;
    for (const platform::json::Value& element : errors->Elements()) {
      if (element.IsNull()) continue;
      if (!element.IsObject()) {
        wellFormed = false;
        break;
      }
      const auto* message = element.Find("message");
      if (message != nullptr && !message->IsNull() && !message->IsString()) {
        wellFormed = false;
        break;
      }
    }
    if (wellFormed) {
      const auto* message = errors->Elements().front().Find("message");
      if (message != nullptr && message->IsString()) return std::string(message->AsString());
      return std::string();
    }
  }
  for (const char* key : {"error", "message", "errorMessage"}) {
    if (const auto* member = body.Find(key); member != nullptr && member->IsString()) {
      return std::string(member->AsString());
    }
  }
  return platform::http::StatusText(statusCode);
}

// An error body's numbers as its JSON text reads back: a negative zero is written as 0, and has
// always been shown so.
void writeNegativeZeroAsZero(const platform::json::Value& root) {
  std::vector<platform::json::Value> pending{root};
  while (!pending.empty()) {
    const platform::json::Value value = pending.back();
    pending.pop_back();
    const auto visit = [&pending](const platform::json::Value& child) {
      if (child.kind() == platform::json::Kind::kDouble && child.AsDouble() == 0 && std::signbit(child.AsDouble())) {
        // The document's own storage, made for this body alone.
        platform::json::Value::RewriteInPlace(child, platform::json::Value::Uint(0));
      } else if (child.IsArray() || child.IsObject()) {
        pending.push_back(child);
      }
    };
    for (const auto& element : value.Elements()) visit(element);
    for (const auto& member : value.Members()) visit(member.value());
  }
}

CallError authenticationFailure(const CallError& cause) {
  return CallError("An error occurred while performing the 'authenticate' step: " + cause.Text(),
                   cause.IsAuthenticationError() ? cause.response : nullptr);
}

CallResult<platform::http::Response> sendingOutcome(platform::http::TransportResult<platform::http::Response> sent) {
  if (sent) return std::move(*sent);
  if (sent.error().kind == platform::http::FailureKind::kCertificate) {
    return FailCall(std::string(ERRORMSG_SSL_VERIFICATION_FAILED) + "\n" + sent.error().message);
  }
  return FailCall(sent.error().message);
}

}  // namespace

bool ParseBoolText(const std::string& text) {
  return text == "1" || text == "t" || text == "T" || text == "true" || text == "TRUE" || text == "True";
}

std::string buildUserAgent() {
  return "orvane-" + std::string(kLanguage) + "-sdk-core-" + SDK_CORE_VERSION + " (arch=" + BuildArchitecture() +
         "; os=" + BuildOperatingSystem() + "; " + std::string(kLanguage) + ".version=" + CompilerVersion() + ")";
}

Result<BaseService> BaseService::NewBaseService(std::shared_ptr<ServiceOptions> options) {
  if (options == nullptr) return Fail(ERRORMSG_NO_AUTHENTICATOR);
  if (HasBadFirstOrLastChar(options->URL)) return Fail(BadSurroundingCharactersMessage("URL"));
  if (options->Authenticator == nullptr) return Fail(ERRORMSG_NO_AUTHENTICATOR);
  if (auto valid = options->Authenticator->Validate(); !valid) {
    return std::unexpected(valid.error());
  }
  BaseService service;
  service.Options = std::move(options);
  service.Client = platform::http::NewCurlTransport(service.transportOptions_);
  service.UserAgent = buildUserAgent();
  return service;
}

Result<void> BaseService::ConfigureService(const std::string& serviceName, const std::string& credentialFile) {
  PropertySource source;
  auto props = getServiceProperties(serviceName, credentialFile, &source);
  if (!props) return std::unexpected(props.error());
  if (!*props) return {};
  const ServiceProperties& found = **props;
  if (const auto url = found.find("URL"); url != found.end() && !url->second.empty()) {
    if (auto ok = SetServiceURL(url->second); !ok) return ok;
  }
  if (const auto ssl = found.find("DISABLE_SSL"); ssl != found.end() && !ssl->second.empty()) {
    if (ParseBoolText(ssl->second)) {
      checksOffBy_ = servicePrefix(serviceName) + "DISABLE_SSL=" + ssl->second + " " + source.Describe();
      DisableSSLVerification();
    }
  }
  return {};
}

Result<void> BaseService::SetServiceURL(const std::string& url) {
  if (HasBadFirstOrLastChar(url)) return Fail(BadSurroundingCharactersMessage("URL"));
  Options->URL = url;
  return {};
}

void BaseService::DisableSSLVerification() {
  if (!checksOffBy_) checksOffBy_ = "the program (DisableSSLVerification)";
  transportOptions_.verifyCertificates = false;
  Client = platform::http::NewCurlTransport(transportOptions_);
}

void BaseService::SetTransportOptions(platform::http::TransportOptions options) {
  transportOptions_ = std::move(options);
  Client = platform::http::NewCurlTransport(transportOptions_);
}

void BaseService::SetUserAgent(const std::string& userAgent) {
  UserAgent = userAgent.empty() ? buildUserAgent() : userAgent;
}

CallResult<platform::http::Response> BaseService::authenticateAndSend(core::Request& request) {
  Authenticator& authenticator = *Options->Authenticator;
  if (Client != nullptr && authenticator.WaitsForServer()) {
    if (auto overlapped = authenticateWhileConnecting(request)) return std::move(*overlapped);
  }
  if (auto authenticated = authenticator.Authenticate(request); !authenticated) {
    return std::unexpected(authenticationFailure(authenticated.error()));
  }
  if (Client == nullptr) return FailCall("no HTTP client is set");
  return sendingOutcome(Client->RoundTrip(ToTransportRequest(request)));
}

std::optional<CallResult<platform::http::Response>> BaseService::authenticateWhileConnecting(core::Request& request) {
  Authenticator& authenticator = *Options->Authenticator;
  platform::http::LateHeaders late;
  // The authenticator sees the request without its body, which it has no use for.
  core::Request authenticated{.Method = request.Method, .URL = request.URL, .Header = request.Header, .Body = {}};
  CallResult<void> outcome;
  std::thread token;
  try {
    token = std::thread([&] {
      outcome = authenticator.Authenticate(authenticated);
      if (outcome) {
        late.Give(ToTransportHeaders(authenticated));
      } else {
        late.Withdraw();
      }
    });
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread to be had: one step after the other
  }
  auto sent = Client->RoundTripWhenReady(ToTransportRequest(request), late);
  token.join();
  // As one step after the other would have it: a failed authentication is the error, whatever
  // the connection did meanwhile.
  if (!outcome) return std::unexpected(authenticationFailure(outcome.error()));
  request.Header = std::move(authenticated.Header);
  return sendingOutcome(std::move(sent));
}

CallResult<DetailedResponse> BaseService::Request(core::Request& request, ResultTarget result) {
  if (DefaultHeaders) {
    for (const auto& [name, values] : *DefaultHeaders) {
      std::string joined;
      for (const std::string& value : values) joined += value;
      request.AddHeaderValue(name, std::move(joined));
    }
  }
  if (!request.HasHeader("User-Agent")) request.AddHeaderValue("User-Agent", UserAgent);

  if (Options == nullptr || Options->Authenticator == nullptr) {
    return FailCall(ERRORMSG_NO_AUTHENTICATOR);
  }
  auto sent = authenticateAndSend(request);
  if (!sent) return std::unexpected(std::move(sent.error()));
  platform::http::Response& answer = *sent;
  auto response = std::make_shared<DetailedResponse>();
  response->StatusCode = answer.statusCode;
  response->Headers = std::move(answer.headers);
  std::string contentType;
  if (const auto it = response->Headers.find("Content-Type"); it != response->Headers.end() && !it->second.empty()) {
    contentType = it->second.front();
  }
  const auto readFailure = [&]() {
    return FailCall("An error occurred while reading the response body: " + *answer.bodyError, response);
  };

  if (answer.statusCode < 200 || answer.statusCode > 299) {
    if (answer.bodyError) return readFailure();
    if (answer.body.empty()) return FailCall(platform::http::StatusText(answer.statusCode), response);
    if (IsJSONMimeType(contentType)) {
      // Parsed from a copy: a body that is no object stays as it came.
      if (auto decoded = platform::json::ParseDocument(answer.body); decoded && decoded->root().IsObject()) {
        std::string message = errorMessage(decoded->root(), answer.statusCode);
        writeNegativeZeroAsZero(decoded->root());
        response->Result = std::make_shared<const platform::json::Document>(std::move(*decoded));
        return FailCall(std::move(message), response);
      }
    }
    response->RawResult = takeBytes(answer.body);
    return FailCall(platform::http::StatusText(answer.statusCode), response);
  }

  if (std::holds_alternative<std::monostate>(result)) return std::move(*response);
  // The transport has read the body already; a body that did not arrive whole is never handed
  // on as if it were complete, not even as a stream.
  if (answer.bodyError) return readFailure();
  if (auto* const* stream = std::get_if<Stream*>(&result)) {
    if (*stream != nullptr) **stream = std::make_shared<std::istringstream>(std::move(answer.body));
    return std::move(*response);
  }
  if (IsJSONMimeType(contentType)) {
    // The parse takes the body over once it succeeds, and leaves it as it was when it fails. An
    // answer that must be an object but may parse as something else is parsed from a copy, so
    // that a refused one keeps its exact bytes; one that cannot parse at all (nothing, or no
    // JSON at its start) needs no copy.
    const auto first = answer.body.find_first_not_of(" \t\r\n");
    const bool copy = std::holds_alternative<DecodeJSONObject>(result) && first != std::string::npos &&
                      answer.body[first] != '{' && couldStartJson(answer.body[first]);
    auto decoded = copy ? platform::json::ParseDocument(answer.body) : platform::json::ParseDocumentFrom(answer.body);
    std::optional<std::string> undecodable;
    if (!decoded) {
      undecodable = decoded.error().Text();
    } else if (std::holds_alternative<DecodeJSONObject>(result) && !decoded->root().IsObject() &&
               !decoded->root().IsNull()) {
      // A holder of named properties has no place for an array or a plain value.
      undecodable = "expected a JSON object but found " +
                    std::string(platform::json::TypeName(platform::json::TypeOf(decoded->root())));
    }
    if (undecodable) {
      response->RawResult = takeBytes(answer.body);
      return FailCall("An error occurred while unmarshalling the response body: " + *undecodable, response);
    }
    response->Result = std::make_shared<const platform::json::Document>(std::move(*decoded));
    return std::move(*response);
  }
  if (auto* const* text = std::get_if<std::string*>(&result); text && *text) **text = answer.body;
  response->Result = toBytes(answer.body);
  return std::move(*response);
}

}  // namespace vexa::core
