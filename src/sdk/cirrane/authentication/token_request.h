// The token request that the host token clients share: a grant type, parameters and the
// response types asked for, written into a form.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sdk/common/rest/form.h"

namespace vexa::sdk::cirrane::authentication {

using GrantType = std::string;
using ResponseType = std::string;

inline const GrantType kGrantTypeRefreshToken = "refresh_token";

class TokenRequest;
// Changes a request; applied by WithOption and by the request constructors in order.
using TokenOption = std::function<void(TokenRequest&)>;

class TokenRequest {
 public:
  explicit TokenRequest(authentication::GrantType grantType) : grantType_(std::move(grantType)) {}

  const authentication::GrantType& GrantType() const { return grantType_; }
  const std::vector<ResponseType>& ResponseTypes() const { return responseTypes_; }
  const common::rest::Values& Params() const { return params_; }

  // Replaces the list of response types.
  TokenRequest& SetResponseType(std::vector<ResponseType> types);
  // Sets the parameter to the single value.
  TokenRequest& SetTokenParam(const std::string& key, const std::string& value);
  TokenRequest& WithOption(const TokenOption& option);

  // Writes the request into a form: grant_type, response_type (the types joined by ","), then
  // every parameter, each value replacing the one before, so the last value of a parameter wins.
  void SetValue(common::rest::Values& values) const;
  // The same into a new form.
  common::rest::Values Form() const;

 private:
  authentication::GrantType grantType_;
  common::rest::Values params_;
  std::vector<ResponseType> responseTypes_;
};

// A request with the grant type refresh_token for the given refresh token, then the options.
TokenRequest RefreshTokenRequest(const std::string& refreshToken, const std::vector<TokenOption>& options = {});

// "Basic " followed by the Base64 form of "user:password".
std::string BasicAuthorization(const std::string& user, const std::string& password);

}  // namespace vexa::sdk::cirrane::authentication
