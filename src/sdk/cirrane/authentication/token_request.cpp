#include "sdk/cirrane/authentication/token_request.h"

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
  if (option) option(*this);
  return *this;
}

void TokenRequest::SetValue(common::rest::Values& values) const {
  values["grant_type"] = {grantType_};
  std::string joined;
  for (const auto& type : responseTypes_) joined += (joined.empty() ? "" : ",") + type;
  values["response_type"] = {joined};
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
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string bytes = user + ":" + password;
  std::string out = "Basic ";
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += kAlphabet[n >> 6 & 63];
    out += kAlphabet[n & 63];
  }
  if (const size_t left = bytes.size() - i; left > 0) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += left == 2 ? kAlphabet[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace vexa::sdk::cirrane::authentication
