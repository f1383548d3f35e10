// The host's records through their field lists (platform/json/field_list.h): read from a parsed
// file by the walk that every record set shares, with the rules of the host's own files. A
// member that is missing or null keeps its field; a member of another kind fails with the
// field's dotted path ("json: cannot unmarshal string into field Account.GUID of type ..."); a
// null element of a list is a record with every field at its zero value. How a value is read
// follows its C++ type: texts, flags, signed and unsigned integers, durations in nanoseconds,
// times as RFC 3339 texts or, for fields so marked, as whole seconds since 1970.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/json/document.h"
#include "platform/json/field_list.h"
#include "platform/result.h"
#include "sdk/cirrane/models/time.h"

namespace vexa::sdk::cirrane::models::codec {

using platform::json::Value;

// The words of the host's own tools: a null is a "value".
inline constexpr platform::json::TypeWords kCodecTypeWords{"value", "bool", "number", "string", "array", "object"};

inline std::string KindOf(const Value& value) {
  return std::string(platform::json::TypeName(platform::json::TypeOf(value), kCodecTypeWords));
}

inline std::unexpected<Error> Mismatch(const Value& value, const std::string& field, const char* type) {
  return Fail("json: cannot unmarshal " + KindOf(value) + " into field " + field + " of type " + type);
}

template <platform::json::HasFieldList R>
Result<void> DecodeRecord(const Value& object, R& record, const std::string& field);

template <class T>
Result<void> DecodeValue(const Value& value, T& out, const std::string& field, unsigned flags) {
  using platform::json::Kind;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.IsString()) return Mismatch(value, field, "string");
    out = std::string(value.AsString());
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.IsBool()) return Mismatch(value, field, "bool");
    out = value.AsBool();
  } else if constexpr (std::is_same_v<T, int64_t>) {
    if (value.kind() == Kind::kUint) {
      if (value.AsUint() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return Mismatch(value, field, "int64");
      }
    } else if (value.kind() != Kind::kInt) {
      return Mismatch(value, field, "int64");
    }
    out = value.AsInt();
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    if (value.kind() != Kind::kUint) return Mismatch(value, field, "uint64");
    out = value.AsUint();
  } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
    int64_t count = 0;
    if (auto decoded = DecodeValue(value, count, field, flags); !decoded) return decoded;
    out = std::chrono::nanoseconds(count);
  } else if constexpr (std::is_same_v<T, Time>) {
    if ((flags & platform::json::kUnixSeconds) != 0) {
      int64_t seconds = 0;
      if (auto decoded = DecodeValue(value, seconds, field, 0); !decoded) return decoded;
      out = Time::UnixLocal(seconds);
      return {};
    }
    if (!value.IsString()) return Mismatch(value, field, "time");
    auto parsed = ParseRFC3339(std::string(value.AsString()));
    if (!parsed) return std::unexpected(parsed.error());
    out = *parsed;
  } else if constexpr (platform::json::IsVector<T>::value) {
    if (!value.IsArray()) return Mismatch(value, field, "array");
    out.clear();
    for (const Value& element : value.Elements()) {
      typename T::value_type item{};
      if (!element.IsNull()) {
        if (auto decoded = DecodeValue(element, item, field, flags); !decoded) return decoded;
      }
      out.push_back(std::move(item));
    }
  } else {
    static_assert(platform::json::HasFieldList<T>, "no form in the host's files for this field type");
    return DecodeRecord(value, out, field);
  }
  return {};
}

// Members present in the object replace the fields; absent or null ones keep them.
template <platform::json::HasFieldList R>
Result<void> DecodeRecord(const Value& object, R& record, const std::string& field) {
  if (!object.IsObject()) return Mismatch(object, field, "object");
  return platform::json::VisitMembers(
      object, record, [&field](std::size_t, const auto& member, const Value* value, auto& slot) -> Result<void> {
        if (value == nullptr || value->IsNull()) return {};
        const std::string name(member.json);
        return DecodeValue(*value, slot, field.empty() ? name : field + "." + name, member.flags);
      });
}

}  // namespace vexa::sdk::cirrane::models::codec
