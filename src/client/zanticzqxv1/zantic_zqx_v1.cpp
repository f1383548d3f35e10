/*
 * Builds the client and provides the steps its operations share for a single HTTP call.
 * StartRequest prepares a builder with URL, headers and version, BuildAndSend sends it through the
 * client's Service, and AnswerObject and KeepOnlyRaw work on the response that comes back.
 * AnswerObject has to be used before KeepOnlyRaw, which overwrites the Result it reads. Failures
 * are returned as values, either in std::expected or in the Error member beside the response.
 */
#include "client/zanticzqxv1/zantic_zqx_v1.h"

#include "client/common/common.h"
#include "client/zanticzqxv1/operation.h"
#include "core/authenticator_factory.h"
#include "core/token_authenticator.h"
#include "core/validate.h"

namespace vexa::client::zanticzqxv1 {

std::map<std::string, std::string> GetSdkHeaders() {
  return common::GetSdkHeaders(DefaultServiceName, "V1", "");
}

std::expected<std::shared_ptr<ZanticZqxV1>, core::CallError> NewZanticZqxV1(const ZanticZqxV1Options& options) {
  if (auto valid = core::ValidateStruct(&options, "options"); !valid) {
    return std::unexpected(core::CallError(valid.error()));
  }
  auto serviceOptions = std::make_shared<core::ServiceOptions>();
  serviceOptions->URL = DefaultServiceURL;
  serviceOptions->Authenticator = options.Authenticator;
  auto service = core::BaseService::NewBaseService(serviceOptions);
  if (!service) return std::unexpected(core::CallError(service.error()));
  auto client = std::make_shared<ZanticZqxV1>();
  client->Service = std::make_shared<core::BaseService>(std::move(*service));
  // The dereference relies on the validation at the top, since Version is the field marked
  // required; an empty text passes and is kept.
  client->Version = *options.Version;
  client->FormsOnly = options.FormsOnly;
  if (!options.URL.empty()) {
    if (auto set = client->SetServiceURL(options.URL); !set) {
      return std::unexpected(core::CallError(set.error()));
    }
  }
  return client;
}

// The name and authenticator written into options stay there even when a later step fails.
std::expected<std::shared_ptr<ZanticZqxV1>, core::CallError> NewZanticZqxV1UsingExternalConfig(
    ZanticZqxV1Options& options) {
  if (options.ServiceName.empty()) options.ServiceName = DefaultServiceName;
  if (options.Authenticator == nullptr) {
    auto found = core::GetAuthenticatorFromEnvironment(options.ServiceName, options.CredentialsFile);
    if (!found) return std::unexpected(core::CallError(found.error()));
    options.Authenticator = std::move(*found);
  }
  auto client = NewZanticZqxV1(options);
  if (!client) return client;
  // A failure here means the construction failed: no partly configured client is handed out.
  if (auto configured = (*client)->Service->ConfigureService(options.ServiceName, options.CredentialsFile);
      !configured) {
    return std::unexpected(core::CallError(configured.error()));
  }
  // NewZanticZqxV1 has already applied this URL, but ConfigureService may have replaced it. With A
  // given here and B configured externally, the service goes from the default to A, then B, and
  // back to A.
  if (!options.URL.empty()) {
    if (auto set = (*client)->SetServiceURL(options.URL); !set) {
      return std::unexpected(core::CallError(set.error()));
    }
  }
  return client;
}

Result<void> ZanticZqxV1::SetServiceURL(const std::string& url) {
  return Service->SetServiceURL(url);
}

namespace detail {

// Names are quoted here, but each text is inserted as it stands and must already be valid JSON: a
// with 1 and b with [] give {"a":1,"b":[]}. No members give {}.
std::string BodyJSON(const BodyMembers& members) {
  std::string body = "{";
  for (const auto& [name, text] : members) {
    // The size is 1 only while the body holds just the opening brace, so the first member gets no
    // comma.
    if (body.size() > 1) body += ',';
    platform::json::AppendQuoted(body, name);
    body += ':';
    body += text;
  }
  body += '}';
  return body;
}

void SetHeader(core::RequestBuilder& builder, const std::string& name, std::string value) {
  core::ReplaceHeader(builder.Header, name, std::move(value));
}

Result<core::RequestBuilder> StartRequest(const ZanticZqxV1& client, const char* method, const char* pathSegment,
                                          const std::string* pathParameter, const HeaderMap& callerHeaders,
                                          const std::vector<std::pair<std::string, std::string>>& ownHeaders,
                                          bool sendVersion) {
  core::RequestBuilder builder(method);
  std::optional<std::vector<std::string>> parameters;
  if (pathParameter != nullptr) parameters = std::vector<std::string>{*pathParameter};
  if (auto ok = builder.ConstructHTTPURL(client.GetServiceURL(), {pathSegment}, parameters); !ok) {
    return std::unexpected(ok.error());
  }
  // Caller headers go in first because the later SetHeader calls replace them: an Accept in
  // ownHeaders wins over the caller's.
  for (const auto& [name, value] : callerHeaders) builder.AddHeader(name, value);
  // A caller's User-Agent (under any spelling) never reaches the service.
  for (const auto& [name, value] : GetSdkHeaders()) SetHeader(builder, name, value);
  for (const auto& [name, value] : ownHeaders) SetHeader(builder, name, value);
  if (sendVersion) builder.AddQuery("version", client.Version);
  return builder;
}

ResponseReturn BuildAndSend(ZanticZqxV1& client, core::RequestBuilder& builder, bool decodeAnswer) {
  auto request = builder.Build();
  // Nothing has been sent at this point, so there is no response to return with the error.
  if (!request) return {nullptr, core::CallError(request.error())};
  core::ResultTarget target;
  if (decodeAnswer) target = core::DecodeJSONObject{};
  auto answer = client.Service->Request(*request, target);
  if (!answer) {
    auto error = std::move(answer.error());
    // Taken out before the error is moved, so a failed call still hands over whatever response the
    // error carries.
    auto response = error.response;
    return {std::move(response), std::move(error)};
  }
  return {std::make_shared<core::DetailedResponse>(std::move(*answer)), std::nullopt};
}

// Null stands for a Result of another kind, a null document or a JSON null. A non-null pointer
// does not promise an object, and it points into the document held by Result, so finish with it
// before Result is replaced.
const platform::json::Value* AnswerObject(const core::DetailedResponse& response) {
  const auto* document = std::get_if<core::JsonDocument>(&response.Result);
  if (document == nullptr || *document == nullptr || (*document)->root().IsNull()) return nullptr;
  return &(*document)->root();
}

void KeepOnlyRaw(core::DetailedResponse& response, core::ResultValue typed) {
  // The bytes must move out before the assignment below destroys them. A RawResult already present
  // is kept.
  if (auto* bytes = std::get_if<core::Bytes>(&response.Result); bytes != nullptr && !response.RawResult) {
    response.RawResult = std::move(*bytes);
  }
  response.Result = std::move(typed);
}

}  // namespace detail
}  // namespace vexa::client::zanticzqxv1
