// Field-list JSON encoding and decoding of the configuration records: each record lists its
// fields once (visitFields); the encoder and decoder below are derived from that list.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json/json.h"
#include "sdk/cirrane/models/time.h"

namespace vexa::sdk::cirrane::models::codec {

// Thrown inside this module only and turned into an error value at the Marshal/Unmarshal edge.
struct CodecError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// kOmitEmpty has an effect only on string fields and only when encoding. The decoder sees an
// omitted member as absent and keeps the old value, so an empty string comes back as empty only in
// a record where it was already empty.
enum FieldFlag { kPlain = 0, kOmitEmpty = 1 };

// The visitFields overloads take the record as const or not; this picks the record type.
template <class Self, class Record>
concept RecordOf = std::is_same_v<std::remove_const_t<Self>, Record>;

// Tells records from single values and lists by whether visitFields accepts them. An overload
// declared after this header is found only through argument-dependent lookup, so it belongs in the
// record's own namespace.
template <class T>
concept HasFields = requires(T& t) {
  visitFields(t, [](const char*, auto&, FieldFlag) {});
};

// The words of the host's own tools: a null is a "value".
inline constexpr platform::json::TypeWords kCodecTypeWords{"value", "bool", "number", "string", "array", "object"};

inline std::string kindOf(const nlohmann::json& j) {
  return std::string(platform::json::TypeName(platform::json::TypeOf(j), kCodecTypeWords));
}

// Never returns, so a decoder can go on after its kind check without an else. A string found for
// the bool a.b gives "json: cannot unmarshal string into field a.b of type bool".
[[noreturn]] inline void mismatch(const nlohmann::json& j, const std::string& field, const char* type) {
  throw CodecError(std::string("json: cannot unmarshal ") + kindOf(j) + " into field " + field + " of type " + type);
}

// ---- encoding ----
inline void encodeValue(nlohmann::ordered_json& out, const std::string& v) {
  out = v;
}
inline void encodeValue(nlohmann::ordered_json& out, bool v) {
  out = v;
}
inline void encodeValue(nlohmann::ordered_json& out, int64_t v) {
  out = v;
}
inline void encodeValue(nlohmann::ordered_json& out, uint64_t v) {
  out = v;
}
inline void encodeValue(nlohmann::ordered_json& out, std::chrono::nanoseconds v) {
  // Written as a plain count of nanoseconds: 1.5 seconds becomes 1500000000.
  out = static_cast<int64_t>(v.count());
}
inline void encodeValue(nlohmann::ordered_json& out, const Time& v) {
  auto text = FormatRFC3339(v);
  // Throwing carries the failure out through any depth of nested records and lists.
  if (!text) throw CodecError(text.error().Text());
  out = *text;
}
// Declared ahead of the list overload, whose element call would otherwise not find it: lookup by
// argument searches the record's namespace, not this one.
template <HasFields T>
void encodeValue(nlohmann::ordered_json& out, const T& record);
template <class T>
void encodeValue(nlohmann::ordered_json& out, const std::vector<T>& list) {
  // A fresh JSON value is null; starting from an array makes an empty list encode as [].
  out = nlohmann::ordered_json::array();
  for (const auto& item : list) {
    nlohmann::ordered_json element;
    encodeValue(element, item);
    out.push_back(std::move(element));
  }
}
template <HasFields T>
void encodeValue(nlohmann::ordered_json& out, const T& record) {
  // The ordered JSON type keeps members in the order in which visitFields lists them.
  out = nlohmann::ordered_json::object();
  visitFields(record, [&out](const char* key, const auto& field, FieldFlag flag) {
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>) {
      // Leaves only this field's visit. It has to come before out[key], which would already create
      // the member as null.
      if (flag == kOmitEmpty && field.empty()) return;
    }
    encodeValue(out[key], field);
  });
}

// ---- decoding ----
inline void decodeValue(const nlohmann::json& j, std::string& out, const std::string& field) {
  if (!j.is_string()) mismatch(j, field, "string");
  out = j.get<std::string>();
}
inline void decodeValue(const nlohmann::json& j, bool& out, const std::string& field) {
  if (!j.is_boolean()) mismatch(j, field, "bool");
  out = j.get<bool>();
}
inline void decodeValue(const nlohmann::json& j, int64_t& out, const std::string& field) {
  // The parser stores integers without a minus sign as unsigned, and is_number_integer is true for
  // them as well, so this branch comes first. The bound is checked before the cast:
  // 9223372036854775807 passes, while 9223372036854775808 is refused instead of wrapping to a
  // negative number.
  if (j.is_number_unsigned()) {
    const auto v = j.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) mismatch(j, field, "int64");
    out = static_cast<int64_t>(v);
    return;
  }
  // A number written with a fraction or exponent, such as 3.0 or 1e3, is parsed as floating point
  // and refused.
  if (!j.is_number_integer()) mismatch(j, field, "int64");
  out = j.get<int64_t>();
}
inline void decodeValue(const nlohmann::json& j, uint64_t& out, const std::string& field) {
  // Refuses negative numbers, which would otherwise wrap. A JSON value built in code from a signed
  // integer is refused too, even when it is positive.
  if (!j.is_number_unsigned()) mismatch(j, field, "uint64");
  out = j.get<uint64_t>();
}
inline void decodeValue(const nlohmann::json& j, std::chrono::nanoseconds& out, const std::string& field) {
  int64_t v = 0;
  // Goes through the int64_t decoder for its range check, so a mismatch is reported as int64.
  decodeValue(j, v, field);
  out = std::chrono::nanoseconds(v);
}
inline void decodeValue(const nlohmann::json& j, Time& out, const std::string& field) {
  if (!j.is_string()) mismatch(j, field, "time");
  auto parsed = ParseRFC3339(j.get<std::string>());
  if (!parsed) throw CodecError(parsed.error().Text());
  out = *parsed;
}
template <HasFields T>
void decodeValue(const nlohmann::json& j, T& record, const std::string& field);
template <class T>
void decodeValue(const nlohmann::json& j, std::vector<T>& list, const std::string& field) {
  if (!j.is_array()) mismatch(j, field, "array");
  // The new elements replace the old ones, and a value of the wrong kind has already failed with
  // the list intact. A bad element further on leaves those before it in the list, so a caller that
  // needs all or nothing decodes into a copy.
  list.clear();
  for (const auto& element : j) {
    T item{};
    // A null element keeps its place as a value-initialised item: [1, null, 3] becomes 1, 0, 3.
    if (!element.is_null()) decodeValue(element, item, field);
    list.push_back(std::move(item));
  }
}
// Members present in the object replace the field; absent or null members keep it.
template <HasFields T>
void decodeValue(const nlohmann::json& j, T& record, const std::string& field) {
  if (!j.is_object()) mismatch(j, field, "object");
  // Only the listed keys are looked up, so unknown members of the object are ignored.
  visitFields(record, [&j, &field](const char* key, auto& member, FieldFlag) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    // The path grows with each level: member b inside a is reported as a.b, and an empty outer
    // name adds no leading dot.
    decodeValue(*it, member, field.empty() ? std::string(key) : field + "." + key);
  });
}

}  // namespace vexa::sdk::cirrane::models::codec
