// The user identity read out of the stored access tokens (JSON Web Tokens). Only the payload is
// read: no signature or expiry check is made. A token that does not decode gives an empty
// identity, never an error.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "platform/json/field_list.h"
#include "sdk/cirrane/models/time.h"

namespace vexa::sdk::cirrane::models {

struct AccountsInfo {
  std::string AccountID;      // "bss"
  std::string VarnAccountID;  // "varn"
  bool Valid = false;         // "valid"

  static constexpr auto Fields() {
    using R = AccountsInfo;
    return std::tuple{platform::json::MemberField("bss", &R::AccountID),
                      platform::json::MemberField("varn", &R::VarnAccountID),
                      platform::json::MemberField("valid", &R::Valid)};
  }
};

struct IAMTokenInfo {
  std::string IAMID;        // "iam_id"
  std::string ID;           // "id"
  std::string RealmID;      // "realmid"
  std::string Identifier;   // "identifier"
  std::string Firstname;    // "given_name"
  std::string Lastname;     // "family_name"
  std::string Fullname;     // "name"
  std::string UserEmail;    // "email"
  AccountsInfo Accounts;    // "account"
  std::string Subject;      // "sub"
  std::string SubjectType;  // "sub_type"
  std::string Issuer;       // "iss"
  std::string GrantType;    // "grant_type"
  std::string Scope;        // "scope"
  Time Expiry;              // "exp", whole seconds, local time
  Time IssueAt;             // "iat", whole seconds, local time

  static constexpr auto Fields() {
    using R = IAMTokenInfo;
    using platform::json::MemberField;
    return std::tuple{MemberField("iam_id", &R::IAMID),
                      MemberField("id", &R::ID),
                      MemberField("realmid", &R::RealmID),
                      MemberField("identifier", &R::Identifier),
                      MemberField("given_name", &R::Firstname),
                      MemberField("family_name", &R::Lastname),
                      MemberField("name", &R::Fullname),
                      MemberField("email", &R::UserEmail),
                      MemberField("account", &R::Accounts),
                      MemberField("sub", &R::Subject),
                      MemberField("sub_type", &R::SubjectType),
                      MemberField("iss", &R::Issuer),
                      MemberField("grant_type", &R::GrantType),
                      MemberField("scope", &R::Scope),
                      MemberField("exp", &R::Expiry).UnixSeconds(),
                      MemberField("iat", &R::IssueAt).UnixSeconds()};
  }
};

struct UAATokenInfo {
  std::string Username;  // "user_name"
  std::string Email;     // "email"
  std::string UserGUID;  // "user_id"
  Time Expiry;
  Time IssueAt;

  static constexpr auto Fields() {
    using R = UAATokenInfo;
    using platform::json::MemberField;
    return std::tuple{MemberField("user_name", &R::Username), MemberField("email", &R::Email),
                      MemberField("user_id", &R::UserGUID), MemberField("exp", &R::Expiry).UnixSeconds(),
                      MemberField("iat", &R::IssueAt).UnixSeconds()};
  }
};

IAMTokenInfo NewIAMTokenInfo(const std::string& token);
UAATokenInfo NewUAATokenInfo(const std::string& token);

// The JSON payload (second piece) of a token, or nothing when the token has fewer than three
// pieces or the piece is not base64url without padding.
std::optional<std::string> DecodeTokenPayload(const std::string& token);

// RFC 4648 section 5 alphabet, no padding.
std::optional<std::string> DecodeBase64URL(const std::string& text);

}  // namespace vexa::sdk::cirrane::models
