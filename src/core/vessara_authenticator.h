// The token authenticator of the on-premises data platform: fetches a JSON Web Token from the
// platform's validateAuth endpoint with Basic authentication, caches and renews it like the IAM
// authenticator (with locks of its own).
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

inline constexpr const char* AUTHTYPE_VSRA = "vsra";
inline constexpr const char* VSRA_TOKEN_PATH = "/v1/preauth/validateAuth";

class VessaraAuthenticator final : public Authenticator {
 public:
  struct Options {
    std::string URL{};  // the platform's URL; VSRA_TOKEN_PATH is appended unless it ends with it
    std::string Username{};
    std::string Password{};
    bool DisableSSLVerification = false;
    std::map<std::string, std::string> Headers{};         // extra headers of every token request
    std::shared_ptr<platform::http::Transport> Client{};  // null: created at the first request
    core::Clock Clock{};                                  // empty: the system clock
  };

  explicit VessaraAuthenticator(Options options);

  std::string AuthenticationType() const override { return AUTHTYPE_VSRA; }
  [[nodiscard]] CallResult<void> Authenticate(Request& request) override;
  bool WaitsForServer() const override { return !tokens_.HasValidToken(); }
  // Username, Password and URL are required (in that order).
  [[nodiscard]] Result<void> Validate() const override;

  const Options& GetOptions() const { return options_; }
  [[nodiscard]] CallResult<std::string> GetToken() { return tokens_.GetToken(); }
  std::optional<TokenData> CachedToken() const { return tokens_.Current(); }
  bool WaitForBackgroundRefresh(std::chrono::milliseconds timeout) const {
    return tokens_.WaitForBackgroundRefresh(timeout);
  }

 private:
  Options options_;
  TokenManager tokens_;
};

// The token endpoint for a platform URL: VSRA_TOKEN_PATH appended once.
std::string VessaraTokenURL(const std::string& url);

// The token record of an access token read as a JWT without verifying its signature:
// Expiration = exp, RefreshTime = exp - trunc(0.2 * (exp - iat)). A token that is not a JWT
// fails with "Error while trying to parse access token!".
[[nodiscard]] Result<TokenData> newVessaraTokenData(const std::string& accessToken);

[[nodiscard]] Result<std::shared_ptr<VessaraAuthenticator>> NewVessaraAuthenticator(
    const std::string& url, const std::string& username, const std::string& password, bool disableSSLVerification,
    const std::map<std::string, std::string>& headers);
// From AUTH_URL, USERNAME, PASSWORD and AUTH_DISABLE_SSL; no extra headers.
[[nodiscard]] Result<std::shared_ptr<VessaraAuthenticator>> newVessaraAuthenticatorFromMap(
    const ServiceProperties* properties);

}  // namespace vexa::core
