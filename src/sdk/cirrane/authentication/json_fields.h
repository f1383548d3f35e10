// Reading the members of a token server's JSON answer into records: a missing or null member
// leaves the field as it was; a member of another kind fails as the decoder reports it.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/result.h"
#include "sdk/common/types/unix_time.h"

namespace vexa::sdk::cirrane::authentication::json_fields {

// Fails unless the value is an object (or null, which leaves the record as it was).
Result<void> ExpectObject(const nlohmann::json& value, const char* record);

Result<void> Read(const nlohmann::json& object, const char* record, const char* member, std::string& out);
Result<void> Read(const nlohmann::json& object, const char* record, const char* member, int64_t& out);
Result<void> Read(const nlohmann::json& object, const char* record, const char* member, common::types::UnixTime& out);

}  // namespace vexa::sdk::cirrane::authentication::json_fields
