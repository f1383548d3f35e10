// The client of the host platform's IAM token service: tokens by grant type, the service's
// endpoint description, and the start of a second-factor login.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sdk/cirrane/authentication/token_errors.h"
#include "sdk/cirrane/authentication/token_request.h"
#include "sdk/common/rest/client.h"
#include "sdk/common/types/unix_time.h"

namespace vexa::sdk::cirrane::authentication::iam {

inline const ResponseType kResponseTypeIAM = "cloud_iam";
inline const ResponseType kResponseTypeUAA = "uaa";

// The IAM service's error codes are ten characters: a two-letter prefix and one of these.
inline constexpr const char* kErrorCodeExternalAuthenticationSuffix = "NIM0400E";
inline constexpr const char* kErrorCodeInvalidTokenSuffix = "NIM0407E";
inline constexpr const char* kErrorCodeRefreshTokenExpiredSuffix = "NIM0408E";
// The prefix this kit writes the codes with.
inline constexpr const char* kErrorCodePrefix = "CM";

struct Config {
  std::string IAMEndpoint;
  std::string TokenEndpoint;  // empty: IAMEndpoint + "/identity/token"
  std::string ClientID;
  std::string ClientSecret;
  std::string UAAClientID;
  std::string UAAClientSecret;
};

struct Token {
  std::string AccessToken;
  std::string RefreshToken;
  std::string TokenType;
  std::string Scope;
  common::types::UnixTime Expiry;
  std::string UAAToken;
  std::string UAARefreshToken;
  int64_t VarnUserID = 0;
  std::string VarnToken;
};

struct Endpoint {
  std::string AuthURL;
  std::string TokenURL;
  std::string PasscodeURL;
};

struct APIError {
  std::string ErrorCode;
  std::string ErrorMessage;
  std::string ErrorDetails;
  struct {
    std::string ErrorCode;
    std::string ErrorMessage;
  } Requirements;
};

[[nodiscard]] Result<void> UnmarshalToken(const nlohmann::json& value, Token& token);
[[nodiscard]] Result<void> UnmarshalEndpoint(const nlohmann::json& value, Endpoint& endpoint);
[[nodiscard]] Result<void> UnmarshalAPIError(const nlohmann::json& value, APIError& error);

// The typed error for a refused request (an ErrorResponse whose body is an IAM error with a
// code); every other error unchanged.
TokenError MapError(const common::rest::RestError& error);

class Client : public TokenClient<Token> {
 public:
  [[nodiscard]] virtual TokenResult<Endpoint> GetEndpoint() = 0;
  // The authentication token that the second-factor step continues with.
  [[nodiscard]] virtual TokenResult<std::string> InitiateVarnPhoneFactor(const TokenRequest& request) = 0;
};

std::unique_ptr<Client> NewClient(Config config, common::rest::Client restClient);

// A refresh_token request for the IAM service.
inline TokenRequest RefreshTokenRequest(const std::string& refreshToken, const std::vector<TokenOption>& options = {}) {
  return authentication::RefreshTokenRequest(refreshToken, options);
}

}  // namespace vexa::sdk::cirrane::authentication::iam
