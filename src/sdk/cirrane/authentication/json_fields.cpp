/*
 * Reads typed members out of JSON for the authentication clients, with error texts that name the
 * record and field. The Read overloads look a member up through member, check its type and write
 * to the output only when it fits. FirstFailure reduces a group of reads to one result, and
 * DecodeErrorBody applies a decoder to the body of a failed response.
 */
#include "sdk/cirrane/authentication/json_fields.h"

#include <nlohmann/json.hpp>

#include "platform/json/json.h"

namespace vexa::sdk::cirrane::authentication::json_fields {
namespace {

// A missing member, a null one and a parent that is not an object all give nullptr, which Read
// takes as success with nothing to store. The pointer refers into the object, so it must not
// outlive it.
const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string kindOf(const nlohmann::json& value) {
  return std::string(platform::json::TypeName(platform::json::TypeOf(value), platform::json::kTypeWords));
}

Error mismatch(const nlohmann::json& value, const char* record, const char* name, const char* type) {
  return Error("json: cannot unmarshal " + kindOf(value) + " into field " + record + "." + name + " of type " + type);
}

}  // namespace

Result<void> ExpectObject(const nlohmann::json& value, const char* record) {
  if (value.is_object() || value.is_null()) return {};
  return Fail("json: cannot unmarshal " + kindOf(value) + " into value of type " + record);
}

Result<void> Read(const nlohmann::json& object, const char* record, const char* name, std::string& out) {
  const auto* value = member(object, name);
  if (value == nullptr) return {};
  if (!value->is_string()) return std::unexpected(mismatch(*value, record, name, "string"));
  out = value->get<std::string>();
  return {};
}

Result<void> Read(const nlohmann::json& object, const char* record, const char* name, int64_t& out) {
  const auto* value = member(object, name);
  if (value == nullptr) return {};
  // The upper bound is checked first because is_number_integer also accepts unsigned values.
  // 9223372036854775807 is accepted and 9223372036854775808 is refused instead of wrapping to a
  // negative number. A value such as 5.0 fails the next check.
  if (value->is_number_unsigned() && value->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    return std::unexpected(mismatch(*value, record, name, "int64"));
  }
  if (!value->is_number_integer()) return std::unexpected(mismatch(*value, record, name, "int64"));
  out = value->get<int64_t>();
  return {};
}

Result<void> Read(const nlohmann::json& object, const char* record, const char* name, common::types::UnixTime& out) {
  const auto* value = member(object, name);
  if (value == nullptr) return {};
  // The time decoder does not know the member's name, so it is appended to the error, for example
  // "(field Token.expiration)".
  if (auto ok = common::types::UnmarshalUnixTime(*value, out); !ok) {
    return Fail(ok.error().Text() + " (field " + std::string(record) + "." + name + ")");
  }
  return {};
}

Result<void> FirstFailure(std::initializer_list<Result<void>> reads) {
  for (const auto& ok : reads) {
    if (!ok) return ok;
  }
  return {};
}

// False covers an error without a response, a body that is not JSON (an empty one included) and a
// decoder that fails. Parse exceptions stop here, so callers only need to test the result.
bool DecodeErrorBody(const common::rest::RestError& error,
                     const std::function<Result<void>(const nlohmann::json&)>& decode) {
  const auto* response = error.Response();
  if (response == nullptr) return false;
  try {
    return decode(nlohmann::json::parse(response->Message)).has_value();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace vexa::sdk::cirrane::authentication::json_fields
