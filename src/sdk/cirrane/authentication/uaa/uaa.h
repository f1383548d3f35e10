// The client of the host platform's UAA token service (the Cloud Foundry login): tokens by
// grant type, and the link between an IAM login and a UAA token.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sdk/cirrane/authentication/token_errors.h"
#include "sdk/cirrane/authentication/token_request.h"
#include "sdk/common/rest/client.h"
#include "sdk/common/types/unix_time.h"

namespace vexa::sdk::cirrane::authentication::uaa {

inline const ResponseType kResponseTypeUAA = "uaa";
inline const GrantType kGrantTypeIAMToken = "iam_token";

struct Config {
  std::string UAAEndpoint;
  std::string ClientID;
  std::string ClientSecret;
};

struct Token {
  std::string AccessToken;
  std::string RefreshToken;
  std::string TokenType;
  std::string Scope;
  common::types::UnixTime Expiry;  // not sent by the server; kept for callers that set it
};

struct APIError {
  std::string ErrorCode;
  std::string Description;
};

[[nodiscard]] Result<void> UnmarshalToken(const nlohmann::json& value, Token& token);
[[nodiscard]] Result<void> UnmarshalAPIError(const nlohmann::json& value, APIError& error);

// The typed error for a refused request (an ErrorResponse whose body is a UAA error with a
// code); every other error unchanged.
TokenError MapError(const common::rest::RestError& error);

class Client : public TokenClient<Token> {
 public:
  // A UAA token for the holder of the IAM access token.
  [[nodiscard]] virtual TokenResult<Token> ConnectToIAM(const std::string& iamAccessToken) = 0;
  // Ends the link between the UAA token and its IAM login.
  [[nodiscard]] virtual TokenResult<void> DisconnectIAM(const std::string& uaaToken) = 0;
};

std::unique_ptr<Client> NewClient(Config config, common::rest::Client restClient);

// A refresh_token request for the UAA service.
inline TokenRequest RefreshTokenRequest(const std::string& refreshToken, const std::vector<TokenOption>& options = {}) {
  return authentication::RefreshTokenRequest(refreshToken, options);
}

}  // namespace vexa::sdk::cirrane::authentication::uaa
