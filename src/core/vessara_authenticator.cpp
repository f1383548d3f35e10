/*
 * Trades a username and password for an access token over HTTP and works out from the token when
 * it expires and when to renew it. Authenticate hands each request to tokens_, which was given a
 * callback that runs requestToken. That callback sends the GET, takes the token out of the JSON
 * answer and has newVessaraTokenData read the times from its claims. The settings behind the
 * callback are shared by all its copies. The factory functions pass a new authenticator through
 * Validated before returning it.
 */
#include "core/vessara_authenticator.h"

#include <cmath>
#include <utility>

#include "core/base_service.h"
#include "core/request_builder.h"
#include "platform/json/json.h"
#include "platform/text/text.h"

namespace vexa::core {
namespace {

// Separate from the IAM locks; never destroyed, like those.
TokenLocks& vessaraLocks() {
  // Built once, on the first call, even when several threads arrive together. As the object is
  // never deleted, it can still be used while other statics are destroyed at exit.
  static TokenLocks* locks = new TokenLocks();
  return *locks;
}

struct VessaraSettings {
  VessaraAuthenticator::Options options;
  TokenEndpointClient endpoint;
};

// Copies the options, so the callback does not depend on the caller's object, and sets up the
// endpoint that later token requests reuse.
std::shared_ptr<VessaraSettings> makeSettings(const VessaraAuthenticator::Options& options) {
  auto settings = std::make_shared<VessaraSettings>();
  settings->options = options;
  settings->endpoint.disableSSLVerification = options.DisableSSLVerification;
  settings->endpoint.client = options.Client;
  return settings;
}

// The password in both forms it takes in this exchange: plain, and within the Base64 of
// "username:password", where a search for the plain text would not find it.
std::vector<std::string> secretsOf(const VessaraAuthenticator::Options& options) {
  return {options.Password, Base64Encode(options.Username + ":" + options.Password)};
}

// One GET with Basic authentication; the answer's "accessToken" is the token.
CallResult<TokenData> requestToken(VessaraSettings& settings) {
  const VessaraAuthenticator::Options& o = settings.options;
  RequestBuilder builder("GET");
  if (auto ok = builder.ConstructHTTPURL(VessaraTokenURL(o.URL), {}); !ok) {
    return std::unexpected(CallError(ok.error()));
  }
  for (const auto& [name, value] : o.Headers) ReplaceHeader(builder.Header, name, value);
  auto request = builder.Build();
  if (!request) return std::unexpected(CallError(request.error()));
  // Set on the built request, after the configured headers went into the builder, so that an
  // "Authorization" entry among those is not the one applied last.
  request->SetHeader("Authorization", BasicAuthorization(o.Username, o.Password));
  auto body = SendTokenRequest(settings.endpoint, *request, secretsOf(settings.options));
  if (!body) return std::unexpected(std::move(body.error()));
  // Stays empty when the body is not JSON, is not an object, or has no text under "accessToken".
  // These cases and an empty token then share one error below.
  std::string accessToken;
  if (auto parsed = platform::json::Parse(*body); parsed && parsed->is_object()) {
    if (const auto it = parsed->find("accessToken"); it != parsed->end() && it->is_string()) {
      accessToken = it->get<std::string>();
    }
  }
  if (accessToken.empty()) return FailCall(ERRORMSG_GET_TOKEN);
  auto data = newVessaraTokenData(accessToken);
  if (!data) return std::unexpected(CallError(data.error()));
  return *data;
}

// Keeps "absent" apart from "unusable": a missing claim gives 0, while text or null gives nullopt,
// which makes the token fail to parse. A fraction is cut off, so 1700.9 reads as 1700.
std::optional<std::int64_t> claim(const nlohmann::json& payload, const char* name) {
  const auto it = payload.find(name);
  if (it == payload.end()) return 0;  // an absent claim reads as zero
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  return std::nullopt;
}

}  // namespace

std::string VessaraTokenURL(const std::string& url) {
  const std::string_view suffix(VSRA_TOKEN_PATH);
  // The size is compared first because the subtraction is unsigned and would wrap for a URL
  // shorter than the suffix. A URL that already ends in the token path is returned as it is, so
  // applying this twice changes nothing.
  if (url.size() >= suffix.size() && url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return url;
  }
  return url + std::string(suffix);
}

Result<TokenData> newVessaraTokenData(const std::string& accessToken) {
  // header.payload.signature; only the payload is read.
  const auto first = accessToken.find('.');
  // Without a first dot, npos is passed on, so the next check covers zero dots and one dot alike.
  // It also refuses a third dot: "a.b.c" passes, "a.b" and "a.b.c.d" do not.
  const auto second = first == std::string::npos ? first : accessToken.find('.', first + 1);
  if (second == std::string::npos || accessToken.find('.', second + 1) != std::string::npos) {
    return Fail(ERRORMSG_PARSE_TOKEN);
  }
  auto payloadText = platform::text::Base64Decode(std::string_view(accessToken).substr(first + 1, second - first - 1),
                                                  platform::text::Base64Alphabet::kEither);
  if (!payloadText) return Fail(ERRORMSG_PARSE_TOKEN);
  auto payload = platform::json::Parse(*payloadText);
  if (!payload || !payload->is_object()) return Fail(ERRORMSG_PARSE_TOKEN);
  const auto exp = claim(*payload, "exp");
  const auto iat = claim(*payload, "iat");
  if (!exp || !iat) return Fail(ERRORMSG_PARSE_TOKEN);
  TokenData data;
  data.AccessToken = accessToken;
  data.Expiration = *exp;
  // Renewal is due when a fifth of the lifetime is left. With iat 1000 and exp 4600 the lead is
  // 720 and RefreshTime is 3880. Truncation makes the lead 0 for a lifetime under 5, so both times
  // are then equal.
  const double lead = std::trunc(0.2 * static_cast<double>(*exp - *iat));
  data.RefreshTime = *exp - static_cast<std::int64_t>(lead);
  return data;
}

// The callback captures its own settings and not `this`, so it stays valid apart from this object.
// Nothing is checked or requested here.
VessaraAuthenticator::VessaraAuthenticator(Options options)
    : options_(options),
      tokens_(vessaraLocks(), options.Clock, [settings = makeSettings(options)]() -> CallResult<TokenData> {
        auto data = requestToken(*settings);
        return data;
      }) {}

CallResult<void> VessaraAuthenticator::Authenticate(Request& request) {
  return tokens_.Authorize(request);
}

// Reports the first empty property only, in the order username, password, URL.
Result<void> VessaraAuthenticator::Validate() const {
  if (options_.Username.empty()) return Fail(RequiredPropertyMessage("Username"));
  if (options_.Password.empty()) return Fail(RequiredPropertyMessage("Password"));
  if (options_.URL.empty()) return Fail(RequiredPropertyMessage("URL"));
  return {};
}

Result<std::shared_ptr<VessaraAuthenticator>> NewVessaraAuthenticator(
    const std::string& url, const std::string& username, const std::string& password, bool disableSSLVerification,
    const std::map<std::string, std::string>& headers) {
  // Designated initializers must follow the order in which Options declares its members.
  return Validated(std::make_shared<VessaraAuthenticator>(
      VessaraAuthenticator::Options{.URL = url,
                                    .Username = username,
                                    .Password = password,
                                    .DisableSSLVerification = disableSSLVerification,
                                    .Headers = headers,
                                    .Client = nullptr,
                                    .Clock = {}}));
}

// Builds from text properties. Extra headers cannot be given this way, so an empty map is passed
// for them.
Result<std::shared_ptr<VessaraAuthenticator>> newVessaraAuthenticatorFromMap(const ServiceProperties* properties) {
  if (properties == nullptr) return Fail(ERRORMSG_PROPS_MAP_NIL);
  const auto get = [properties](const char* key) { return PropertyValue(*properties, key); };
  return NewVessaraAuthenticator(get("AUTH_URL"), get("USERNAME"), get("PASSWORD"),
                                 ParseBoolText(get("AUTH_DISABLE_SSL")), {});
}

}  // namespace vexa::core
