// Small helpers shared by the whole request core.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/result.h"

namespace vexa::core {

// application/json or application/merge-patch+json, any case, optionally followed by ";" and
// parameters.
bool IsJSONMimeType(std::string_view mimeType);
// application/json-patch+json, any case, optionally followed by ";" and parameters.
bool IsJSONPatchMimeType(std::string_view mimeType);

// True for an absent optional, a null pointer and a JSON null; false for anything else.
template <class T>
bool IsNil(const T& value) {
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return true;
  } else if constexpr (std::is_pointer_v<T>) {
    return value == nullptr;
  } else if constexpr (requires { value.has_value(); }) {
    return !value.has_value();
  } else if constexpr (requires { value.is_null(); }) {
    return value.is_null();  // a JSON null
  } else if constexpr (requires {
                         value.get();
                         value == nullptr;
                       }) {
    return value == nullptr;  // smart pointers
  } else {
    return false;
  }
}

// The user's home directory (see platform::os::UserHomeDir).
std::string UserHomeDir();

// Seconds since 1970-01-01 00:00:00 UTC.
std::int64_t GetCurrentTime();

// A list of values as texts: the list is written as JSON and split at its commas, string
// literals unquoted ([1,2,3] -> 1 2 3; ["a","b"] -> a b). `slice` must be a JSON array.
[[nodiscard]] Result<std::vector<std::string>> ConvertSlice(const nlohmann::json& slice);

// True when the text is non-empty and starts with "{" or "\"" or ends with "}" or "\"".
bool HasBadFirstOrLastChar(std::string_view text);
// "The <property> property is invalid. Please remove any surrounding {, }, or \" characters."
std::string BadSurroundingCharactersMessage(std::string_view property);

// Facts of this build for User-Agent texts.
std::string BuildArchitecture();     // "amd64", "arm64", ...
std::string BuildOperatingSystem();  // "windows", "linux", "darwin"
std::string CompilerVersion();       // e.g. "gcc-12.2.0"
// The short name of the implementation language in product tokens.
inline constexpr std::string_view kLanguage = "cpp";

}  // namespace vexa::core
