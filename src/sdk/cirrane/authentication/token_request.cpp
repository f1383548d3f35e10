/*
 * Collects a grant type, response types and parameters through chained setters and writes them
 * into one form for a token client to post. Options run in list order on the same request, so a
 * later one can override what was set before it.
 */
#include "sdk/cirrane/authentication/token_request.h"

#include "platform/text/text.h"

namespace vexa::sdk::cirrane::authentication {

TokenRequest& TokenRequest::SetResponseType(std::vector<ResponseType> types) {
  responseTypes_ = std::move(types);
  return *this;
}

TokenRequest& TokenRequest::SetTokenParam(const std::string& key, const std::string& value) {
  params_[key] = {value};
  return *this;
}

TokenRequest& TokenRequest::WithOption(const TokenOption& option) {
  // Calling an empty std::function throws, so an option without a target is passed over.
  if (option) option(*this);
  return *this;
}

common::rest::Values TokenRequest::Form() const {
  common::rest::Values form;
  SetValue(form);
  return form;
}

void TokenRequest::SetValue(common::rest::Values& values) const {
  values["grant_type"] = {grantType_};
  std::string joined;
  // The types uaa and code give "uaa,code"; with no types the member is still written, as an empty
  // text.
  for (const auto& type : responseTypes_) joined += (joined.empty() ? "" : ",") + type;
  values["response_type"] = {joined};
  // Parameters come last, so one named grant_type or response_type overrides the member written
  // above.
  for (const auto& [key, list] : params_) {
    for (const auto& value : list) values[key] = {value};
  }
}

TokenRequest RefreshTokenRequest(const std::string& refreshToken, const std::vector<TokenOption>& options) {
  TokenRequest request(kGrantTypeRefreshToken);
  request.SetTokenParam("refresh_token", refreshToken);
  for (const auto& option : options) request.WithOption(option);
  return request;
}

std::string BasicAuthorization(const std::string& user, const std::string& password) {
  return "Basic " + platform::text::Base64Encode(user + ":" + password);
}

}  // namespace vexa::sdk::cirrane::authentication
