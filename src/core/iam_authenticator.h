// The IAM authenticator: trades the user's API key for a bearer token at the platform's IAM
// token endpoint, caches it and renews it before it expires.
//
//   auto auth = std::make_shared<IamAuthenticator>(IamAuthenticator::Options{.ApiKey = key});
//
// The API key, the client secret and the tokens never appear in an error text: where a token
// server's answer echoes one of them, it is replaced by "***".
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/authenticator.h"
#include "core/config_utils.h"
#include "core/token_authenticator.h"
#include "platform/http/transport.h"

namespace vexa::core {

inline constexpr const char* AUTHTYPE_IAM = "iam";

// The platform's IAM service. Token requests go to this base followed by DEFAULT_IAM_TOKEN_PATH;
// a non-empty IAM_ENDPOINT in the environment replaces the base (the same variable that the
// plugin frame reads for the host's IAM endpoint).
inline constexpr const char* DEFAULT_IAM_BASE_URL = "https://iam.cumulo.cloud";
inline constexpr const char* DEFAULT_IAM_TOKEN_PATH = "/identity/token";
inline constexpr const char* IAM_ENDPOINT_ENV = "IAM_ENDPOINT";

// The token endpoint used when an authenticator has no URL of its own.
std::string DefaultIamTokenURL();

class IamAuthenticator final : public Authenticator {
 public:
  struct Options {
    std::string ApiKey{};    // required
    std::string URL{};       // complete token endpoint URL; empty: DefaultIamTokenURL()
    std::string ClientId{};  // optional, together with ClientSecret
    std::string ClientSecret{};
    bool DisableSSLVerification = false;
    std::map<std::string, std::string> Headers{};  // extra headers of every token request
    // The HTTP client of the token requests; null: created at the first request.
    std::shared_ptr<platform::http::Transport> Client{};
    // The time source; empty: the system clock.
    core::Clock Clock{};
  };

  explicit IamAuthenticator(Options options);

  std::string AuthenticationType() const override { return AUTHTYPE_IAM; }
  // Sets "Authorization: Bearer <token>", fetching or renewing the token as needed.
  [[nodiscard]] CallResult<void> Authenticate(Request& request) override;
  bool WaitsForServer() const override { return !tokens_.HasValidToken(); }
  [[nodiscard]] Result<void> Validate() const override;

  const Options& GetOptions() const { return options_; }

  // The bearer token, fetched synchronously when there is no valid one; starts a background
  // refresh from the refresh time on (at most once per 60 seconds).
  [[nodiscard]] CallResult<std::string> GetToken();
  // The cached record (nullopt before the first token).
  std::optional<TokenData> CachedToken() const { return tokens_.Current(); }
  bool WaitForBackgroundRefresh(std::chrono::milliseconds timeout) const {
    return tokens_.WaitForBackgroundRefresh(timeout);
  }
  int BackgroundRefreshesStarted() const { return tokens_.BackgroundRefreshesStarted(); }

 private:
  Options options_;
  TokenManager tokens_;
};

// Fills the fields and validates them; on failure only the error is returned.
[[nodiscard]] Result<std::shared_ptr<IamAuthenticator>> NewIamAuthenticator(
    const std::string& apikey, const std::string& url, const std::string& clientId, const std::string& clientSecret,
    bool disableSSLVerification, const std::map<std::string, std::string>& headers);

// From configuration properties: APIKEY, AUTH_URL, CLIENT_ID, CLIENT_SECRET, AUTH_DISABLE_SSL.
// A null map fails with "The 'properties' map cannot be nil."
[[nodiscard]] Result<std::shared_ptr<IamAuthenticator>> newIamAuthenticatorFromMap(const ServiceProperties* properties);

// The answer of the IAM token server; members that do not decode stay empty or zero.
struct IamTokenServerResponse {
  std::string AccessToken{};    // "access_token"
  std::string RefreshToken{};   // "refresh_token"
  std::string TokenType{};      // "token_type"
  std::int64_t ExpiresIn = 0;   // "expires_in"
  std::int64_t Expiration = 0;  // "expiration"
};
IamTokenServerResponse ParseIamTokenServerResponse(const std::string& body);
// RefreshTime = expiration - trunc(0.2 * expires_in).
TokenData newIamTokenData(const IamTokenServerResponse& answer);

}  // namespace vexa::core
