// Reading the members of a token server's JSON answer into records: a missing or null member
// leaves the field as it was; a member of another kind fails as the decoder reports it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "platform/result.h"
#include "sdk/common/rest/rest_errors.h"
#include "sdk/common/types/unix_time.h"

namespace vexa::sdk::cirrane::authentication::json_fields {

// Fails unless the value is an object (or null, which leaves the record as it was).
Result<void> ExpectObject(const nlohmann::json& value, const char* record);

Result<void> Read(const nlohmann::json& object, const char* record, const char* member, std::string& out);
Result<void> Read(const nlohmann::json& object, const char* record, const char* member, int64_t& out);
Result<void> Read(const nlohmann::json& object, const char* record, const char* member, common::types::UnixTime& out);

// The first failure of the member reads, or success.
Result<void> FirstFailure(std::initializer_list<Result<void>> reads);

// The members of an OAuth token answer that every token server sends: access_token,
// refresh_token, token_type and scope.
template <class Token>
Result<void> ReadOAuthMembers(const nlohmann::json& value, const char* record, Token& token) {
  return FirstFailure({Read(value, record, "access_token", token.AccessToken),
                       Read(value, record, "refresh_token", token.RefreshToken),
                       Read(value, record, "token_type", token.TokenType), Read(value, record, "scope", token.Scope)});
}

// Decodes an object into `record` all or nothing: `readMembers` reads into a copy, which
// replaces the record only when every read succeeded.
template <class Record, class ReadMembers>
Result<void> ReadRecord(const nlohmann::json& value, const char* name, Record& record, ReadMembers readMembers) {
  if (auto ok = ExpectObject(value, name); !ok) return ok;
  Record decoded = record;
  if (auto ok = readMembers(decoded); !ok) return ok;
  record = std::move(decoded);
  return {};
}

// Hands the body of the answer that came with a refused request, parsed as JSON, to `decode`.
// False when no answer came, its body is not JSON, or `decode` fails.
bool DecodeErrorBody(const common::rest::RestError& error,
                     const std::function<Result<void>(const nlohmann::json&)>& decode);

}  // namespace vexa::sdk::cirrane::authentication::json_fields
