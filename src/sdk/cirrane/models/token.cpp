/*
 * Reads identity claims from a token in three steps: cut out the text between the first two dots,
 * decode it as base64url, then map the JSON onto the requested claims type through its field list.
 * The IAM and UAA readers differ only in that type.
 */
#include "sdk/cirrane/models/token.h"

#include "platform/json/document.h"
#include "platform/text/text.h"
#include "sdk/cirrane/models/record_codec.h"

namespace vexa::sdk::cirrane::models {
namespace {

// The claims of a token's payload; a token that does not decode gives empty claims.
template <class Claims>
Claims decodeToken(const std::string& token) {
  const auto payload = DecodeTokenPayload(token);
  if (!payload) return Claims{};
  auto parsed = platform::json::ParseDocument(*payload);
  Claims claims{};
  // Returns a new object on failure, so fields filled before a decoding error cannot leak out as a
  // partial identity.
  if (!parsed || !codec::DecodeRecord(parsed->root(), claims, "")) return Claims{};
  return claims;
}

}  // namespace

std::optional<std::string> DecodeBase64URL(const std::string& text) {
  // The pieces of a token carry no padding.
  if (text.find('=') != std::string::npos) return std::nullopt;
  return platform::text::Base64Decode(text, platform::text::Base64Alphabet::kUrl);
}

std::optional<std::string> DecodeTokenPayload(const std::string& token) {
  const auto first = token.find('.');
  if (first == std::string::npos) return std::nullopt;
  const auto second = token.find('.', first + 1);
  if (second == std::string::npos) return std::nullopt;
  // In "a.bc.d" the dots are at 1 and 4, so two characters are taken.
  return DecodeBase64URL(token.substr(first + 1, second - first - 1));
}

IAMTokenInfo NewIAMTokenInfo(const std::string& token) {
  return decodeToken<IAMTokenInfo>(token);
}
UAATokenInfo NewUAATokenInfo(const std::string& token) {
  return decodeToken<UAATokenInfo>(token);
}

}  // namespace vexa::sdk::cirrane::models
