// A text that tells two document values apart whenever they differ in anything: kinds (signed,
// unsigned or double numbers), the bits of doubles, the bytes of strings and names, and the order
// of members. The JSON writer cannot: 1, 1.0 and an unsigned 1 all print as 1.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "platform/json/document.h"

namespace vexa::platform::json::testing {

inline void AppendExact(std::string& out, const Value& value) {
  const auto bytes = [&out](std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
  };
  switch (value.kind()) {
    case Kind::kNull:
      out += 'n';
      return;
    case Kind::kBool:
      out += value.AsBool() ? 't' : 'f';
      return;
    case Kind::kInt:
      out += 'i' + std::to_string(value.AsInt());
      return;
    case Kind::kUint:
      out += 'u' + std::to_string(value.AsUint());
      return;
    case Kind::kDouble:
      out += 'd' + std::to_string(std::bit_cast<std::uint64_t>(value.AsDouble()));
      return;
    case Kind::kString:
      out += 's';
      bytes(value.AsString());
      return;
    case Kind::kArray:
      out += '[';
      for (const Value& element : value.Elements()) {
        AppendExact(out, element);
        out += ',';
      }
      out += ']';
      return;
    case Kind::kObject:
      out += '{';
      for (const Member& member : value.Members()) {
        bytes(member.key());
        out += '=';
        AppendExact(out, member.value());
        out += ',';
      }
      out += '}';
      return;
  }
}

inline std::string ExactText(const Value& value) {
  std::string out;
  AppendExact(out, value);
  return out;
}

}  // namespace vexa::platform::json::testing
