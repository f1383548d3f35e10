#include "sdk/cirrane/models/token.h"

#include <nlohmann/json.hpp>

#include "platform/text/text.h"
#include "sdk/cirrane/models/json_codec.h"

namespace vexa::sdk::cirrane::models {
namespace {

using codec::FieldFlag;
using codec::kPlain;
using codec::RecordOf;

// Claim times: whole seconds since 1970, shown in the local zone.
struct UnixSeconds {
  Time* time;
};

void decodeValue(const nlohmann::json& j, UnixSeconds out, const std::string& field) {
  int64_t seconds = 0;
  codec::decodeValue(j, seconds, field);
  *out.time = Time::UnixLocal(seconds);
}

template <class Self, class V>
  requires RecordOf<Self, AccountsInfo>
void visitClaims(Self& r, V&& v) {
  v("bss", r.AccountID);
  v("varn", r.VarnAccountID);
  v("valid", r.Valid);
}

template <class Self, class V>
  requires RecordOf<Self, IAMTokenInfo>
void visitClaims(Self& r, V&& v) {
  v("iam_id", r.IAMID);
  v("id", r.ID);
  v("realmid", r.RealmID);
  v("identifier", r.Identifier);
  v("given_name", r.Firstname);
  v("family_name", r.Lastname);
  v("name", r.Fullname);
  v("email", r.UserEmail);
  v("account", r.Accounts);
  v("sub", r.Subject);
  v("sub_type", r.SubjectType);
  v("iss", r.Issuer);
  v("grant_type", r.GrantType);
  v("scope", r.Scope);
  v("exp", UnixSeconds{&r.Expiry});
  v("iat", UnixSeconds{&r.IssueAt});
}

template <class Self, class V>
  requires RecordOf<Self, UAATokenInfo>
void visitClaims(Self& r, V&& v) {
  v("user_name", r.Username);
  v("email", r.Email);
  v("user_id", r.UserGUID);
  v("exp", UnixSeconds{&r.Expiry});
  v("iat", UnixSeconds{&r.IssueAt});
}

template <class Claims>
void decodeClaims(const nlohmann::json& j, Claims& claims, const std::string& field);

void decodeClaim(const nlohmann::json& j, std::string& out, const std::string& f) { codec::decodeValue(j, out, f); }
void decodeClaim(const nlohmann::json& j, bool& out, const std::string& f) { codec::decodeValue(j, out, f); }
void decodeClaim(const nlohmann::json& j, UnixSeconds out, const std::string& f) { decodeValue(j, out, f); }
void decodeClaim(const nlohmann::json& j, AccountsInfo& out, const std::string& f) { decodeClaims(j, out, f); }

template <class Claims>
void decodeClaims(const nlohmann::json& j, Claims& claims, const std::string& field) {
  if (!j.is_object()) codec::mismatch(j, field, "object");
  visitClaims(claims, [&j](const char* key, auto&& member) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    decodeClaim(*it, member, key);
  });
}

template <class Claims>
Claims decodeToken(const std::string& token) {
  const auto payload = DecodeTokenPayload(token);
  if (!payload) return Claims{};
  try {
    const auto json = nlohmann::json::parse(*payload);
    Claims claims{};
    decodeClaims(json, claims, "");
    return claims;
  } catch (const std::exception&) {
    return Claims{};
  }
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
  return DecodeBase64URL(token.substr(first + 1, second - first - 1));
}

IAMTokenInfo NewIAMTokenInfo(const std::string& token) { return decodeToken<IAMTokenInfo>(token); }
UAATokenInfo NewUAATokenInfo(const std::string& token) { return decodeToken<UAATokenInfo>(token); }

}  // namespace vexa::sdk::cirrane::models
