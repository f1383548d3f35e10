/*
 * Trades an API key for a bearer token with a form POST and puts that token on outgoing requests.
 * The constructor gives `tokens_` a fetch function with its own copy of the options; GetToken and
 * Authenticate then work through `tokens_`. A fetch runs requestToken, which builds, sends and
 * parses, and then newIamTokenData, which works out when to refresh. The constructor does not
 * validate, so code that bypasses the factory functions has to call Validate itself.
 */
#include "core/iam_authenticator.h"

#include <cmath>
#include <utility>

#include "core/base_service.h"
#include "core/helpers.h"
#include "core/request_builder.h"
#include "platform/json/json.h"
#include "platform/os/env.h"

namespace vexa::core {
namespace {

// Process-wide and never destroyed: a background refresh may still hold them while the
// process ends.
TokenLocks& iamLocks() {
  // The static is initialised once even when several threads get here together, and every
  // IamAuthenticator shares the one object.
  static TokenLocks* locks = new TokenLocks();
  return *locks;
}

// All that a token fetch needs, kept apart from the authenticator so that the fetch function never
// has to refer back to it.
struct IamSettings {
  IamAuthenticator::Options options;
  TokenEndpointClient endpoint;
};

// Lists the texts that must not show up in an error message. The Base64 form is included because
// the Authorization header carries the pair that way: "id" and "pw" travel as "aWQ6cHc=", which a
// search for "pw" would miss.
std::vector<std::string> secretsOf(const IamAuthenticator::Options& options) {
  std::vector<std::string> secrets{options.ApiKey, options.ClientSecret};
  if (!options.ClientId.empty() && !options.ClientSecret.empty()) {
    secrets.push_back(Base64Encode(options.ClientId + ":" + options.ClientSecret));
  }
  return secrets;
}

// Missing members and other types, even a number written as text, count as 0. A fraction is cut
// off, so 3599.9 becomes 3599.
std::int64_t intMember(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end()) return 0;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  return 0;
}

std::string textMember(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  // The type test comes before get, which throws when the member is not a string.
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::shared_ptr<IamSettings> makeSettings(const IamAuthenticator::Options& options) {
  auto settings = std::make_shared<IamSettings>();
  settings->options = options;
  settings->endpoint.disableSSLVerification = options.DisableSSLVerification;
  // A client supplied by the caller is shared, not copied; null is allowed here.
  settings->endpoint.client = options.Client;
  return settings;
}

// requestToken: one form POST to the token endpoint.
CallResult<IamTokenServerResponse> requestToken(IamSettings& settings) {
  const IamAuthenticator::Options& o = settings.options;
  RequestBuilder builder("POST");
  const std::string url = o.URL.empty() ? DefaultIamTokenURL() : o.URL;
  // A bad URL ends the call before anything is sent.
  if (auto ok = builder.ConstructHTTPURL(url, {}); !ok) return std::unexpected(CallError(ok.error()));
  builder.AddHeader("Content-Type", "application/x-www-form-urlencoded");
  builder.AddHeader("Accept", "application/json");
  builder.AddFormData("grant_type", "", "", std::string("urn:orvane:params:oauth:grant-type:apikey"));
  builder.AddFormData("apikey", "", "", o.ApiKey);
  builder.AddFormData("response_type", "", "", std::string("cloud_iam"));
  // Runs after the two defaults, so that a caller's header can take the place of Accept or
  // Content-Type.
  for (const auto& [name, value] : o.Headers) ReplaceHeader(builder.Header, name, value);
  auto request = builder.Build();
  if (!request) return std::unexpected(CallError(request.error()));
  // Half a pair sends no Authorization header. Validate refuses such options, but this code can
  // also run for an authenticator that was never validated.
  if (!o.ClientId.empty() && !o.ClientSecret.empty()) {
    request->SetHeader("Authorization", BasicAuthorization(o.ClientId, o.ClientSecret));
  }
  auto body = SendTokenRequest(settings.endpoint, *request, secretsOf(settings.options));
  if (!body) return std::unexpected(std::move(body.error()));
  return ParseIamTokenServerResponse(*body);
}

}  // namespace

std::string DefaultIamTokenURL() {
  // Looked up at each call, and requestToken calls this for each fetch without a URL of its own.
  std::string base = platform::os::Getenv(IAM_ENDPOINT_ENV);
  if (base.empty()) base = DEFAULT_IAM_BASE_URL;
  // "http://host:8080/" must not give a path that starts with "//".
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + DEFAULT_IAM_TOKEN_PATH;
}

// Never fails: a body that is not a JSON object gives a record with empty texts and zero times.
IamTokenServerResponse ParseIamTokenServerResponse(const std::string& body) {
  IamTokenServerResponse answer;
  auto parsed = platform::json::Parse(body);
  if (!parsed || !parsed->is_object()) return answer;
  answer.AccessToken = textMember(*parsed, "access_token");
  answer.RefreshToken = textMember(*parsed, "refresh_token");
  answer.TokenType = textMember(*parsed, "token_type");
  answer.ExpiresIn = intMember(*parsed, "expires_in");
  answer.Expiration = intMember(*parsed, "expiration");
  return answer;
}

TokenData newIamTokenData(const IamTokenServerResponse& answer) {
  TokenData data;
  data.AccessToken = answer.AccessToken;
  data.Expiration = answer.Expiration;
  // The lead is a fifth of the lifetime in whole seconds. With ExpiresIn 3600 and Expiration 10000
  // it is 720, so RefreshTime is 9280. With ExpiresIn 0 the refresh time equals the expiration.
  const double lead = std::trunc(0.2 * static_cast<double>(answer.ExpiresIn));
  data.RefreshTime = answer.Expiration - static_cast<std::int64_t>(lead);
  return data;
}

// The lambda owns its settings through a shared_ptr and does not capture `this`, so a fetch still
// running after the authenticator is gone has valid data. Copies of the lambda share one endpoint,
// and with it one HTTP client.
IamAuthenticator::IamAuthenticator(Options options)
    : options_(options),
      tokens_(iamLocks(), options.Clock, [settings = makeSettings(options)]() -> CallResult<TokenData> {
        auto answer = requestToken(*settings);
        if (!answer) return std::unexpected(std::move(answer.error()));
        return newIamTokenData(*answer);
      }) {}

Result<void> IamAuthenticator::Validate() const {
  if (options_.ApiKey.empty()) return Fail(RequiredPropertyMessage("ApiKey"));
  if (HasBadFirstOrLastChar(options_.ApiKey)) return Fail(BadSurroundingCharactersMessage("ApiKey"));
  // Equal emptiness means both are set or both are absent, and either is fine. Past this line
  // exactly one is missing, and the next test finds which.
  if (options_.ClientId.empty() == options_.ClientSecret.empty()) return {};
  if (options_.ClientId.empty()) return Fail(RequiredPropertyMessage("ClientId"));
  return Fail(RequiredPropertyMessage("ClientSecret"));
}

CallResult<std::string> IamAuthenticator::GetToken() {
  return tokens_.GetToken();
}

// Uses the same `tokens_` as GetToken, so both draw on one cached token.
CallResult<void> IamAuthenticator::Authenticate(Request& request) {
  return tokens_.Authorize(request);
}

Result<std::shared_ptr<IamAuthenticator>> NewIamAuthenticator(const std::string& apikey, const std::string& url,
                                                              const std::string& clientId,
                                                              const std::string& clientSecret,
                                                              bool disableSSLVerification,
                                                              const std::map<std::string, std::string>& headers) {
  // The null client and empty clock select the defaults: a client created at the first request,
  // and the system clock.
  return Validated(
      std::make_shared<IamAuthenticator>(IamAuthenticator::Options{.ApiKey = apikey,
                                                                   .URL = url,
                                                                   .ClientId = clientId,
                                                                   .ClientSecret = clientSecret,
                                                                   .DisableSSLVerification = disableSSLVerification,
                                                                   .Headers = headers,
                                                                   .Client = nullptr,
                                                                   .Clock = {}}));
}

Result<std::shared_ptr<IamAuthenticator>> newIamAuthenticatorFromMap(const ServiceProperties* properties) {
  // Must precede the lambda below, which dereferences the pointer.
  if (properties == nullptr) return Fail(ERRORMSG_PROPS_MAP_NIL);
  const auto get = [properties](const char* key) { return PropertyValue(*properties, key); };
  // Properties cannot supply extra headers, so that argument is empty.
  return NewIamAuthenticator(get("APIKEY"), get("AUTH_URL"), get("CLIENT_ID"), get("CLIENT_SECRET"),
                             ParseBoolText(get("AUTH_DISABLE_SSL")), {});
}

}  // namespace vexa::core
