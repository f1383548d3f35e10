// The six kinds of a JSON value, whichever model holds it, and the one function that names them.
// Messages differ in their words ("bool" or "boolean", "float64", "<nil>"), so each caller passes
// its own list of words; the choice of the kind is made once per model (TypeOf).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexa::platform::json {

enum class JsonType : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };

// The words for each JsonType, in its order.
using TypeWords = std::array<std::string_view, 6>;
inline constexpr TypeWords kShortTypeWords{"null", "bool", "number", "string", "array", "object"};
inline constexpr TypeWords kTypeWords{"null", "boolean", "number", "string", "array", "object"};

constexpr std::string_view TypeName(JsonType type, const TypeWords& words = kShortTypeWords) {
  return words[static_cast<std::size_t>(type)];
}

}  // namespace vexa::platform::json
