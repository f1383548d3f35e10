// The checks and message clean-up that both parsers share, so that they fail alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::platform::json {

// The error for text that is only white space or nests deeper than kMaxDepth, checked before
// any parser runs.
std::optional<std::string> PrecheckError(std::string_view text);

// A parser exception's text without its bracketed tag.
std::string CleanParseMessage(const char* what);

}  // namespace vexa::platform::json
