/*
 * Parses text into an nlohmann tree and reports bad input as a failed Result. Blank or too deeply
 * nested text is refused by a plain scan before the library's parser sees it; what that parser
 * throws is caught and stripped of its tag.
 */
#include <optional>
#include <string>

#include "platform/json/json.h"
#include "platform/json/parse_checks.h"

namespace vexa::platform::json {
namespace {

bool onlyWhiteSpace(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The deepest nesting of arrays and objects, counted outside of strings.
std::size_t nestingDepth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // The escaped character is skipped unseen, so the quote in \" does not end the string and
      // brackets after it stay uncounted.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest)
          deepest = depth;
        break;
      case ']':
      case '}':
        // Kinds of brackets are not matched here; a stray closer at depth 0 is ignored, since the
        // unsigned count would wrap.
        if (depth > 0)
          --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

}  // namespace

// "[json.exception.parse_error.101] parse error at ..." loses its bracketed tag.
std::string CleanParseMessage(const char* what) {
  std::string text(what);
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find("] ");
    if (close != std::string::npos)
      text.erase(0, close + 2);
  }
  return text;
}

std::optional<std::string> PrecheckError(std::string_view text) {
  if (onlyWhiteSpace(text))
    return "unexpected end of JSON input";
  // Nesting of exactly kMaxDepth passes; [[],{"a":[1]}] counts as 3.
  if (nestingDepth(text) > kMaxDepth)
    return "exceeded max depth";
  return std::nullopt;
}

Result<nlohmann::json> Parse(std::string_view text) {
  if (auto error = PrecheckError(text))
    return Fail(std::move(*error));
  // The base class is caught because not every failure is a parse_error: a number too large for a
  // double, such as 1e999, raises out_of_range.
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    return Fail(CleanParseMessage(e.what()));
  }
}

}  // namespace vexa::platform::json
