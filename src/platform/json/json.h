// JSON text in and out over the nlohmann/json DOM.
//
// The writer is our own because the output rules are exact: object members in ascending byte
// order of their names, "<", ">", "&", U+2028 and U+2029 escaped, doubles in the shortest text
// that reads back to the same value (written as ECMAScript writes numbers), integers as
// integers, and invalid UTF-8 inside strings replaced by U+FFFD.
#pragma once

#include "platform/json/json_type.h"

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace vexa::platform::json {

// Nesting deeper than this is refused by Parse, so that no later walk over a parsed value
// (copy, decode, query, write, render) can run out of a 1 MiB stack, the main thread's stack on
// Windows. Real answers nest a few dozen levels.
inline constexpr std::size_t kMaxDepth = 512;

// One line, no blanks between tokens.
std::string WriteCompact(const nlohmann::json& value);
// `indent` blanks per level, "key": value, empty arrays and objects as [] and {}.
std::string WriteIndented(const nlohmann::json& value, int indent = 2);

// The same, appended to `out` (avoids a copy for large documents).
void AppendCompact(std::string& out, const nlohmann::json& value);
// Members in insertion order, for request bodies whose member order is fixed by their model.
void AppendCompact(std::string& out, const nlohmann::ordered_json& value);
void AppendIndented(std::string& out, const nlohmann::json& value, int indent, int level = 0);

// One JSON string literal for `text`, with the escapes above.
void AppendQuoted(std::string& out, std::string_view text);

// A number as ECMAScript's Number::toString writes it (1e+21, 1e-7, 0.5, 1000000). NaN and the
// infinities have no JSON form and are written as null.
void AppendDouble(std::string& out, double value);

// Parses one JSON document (surrounding white space allowed). Never throws; the error text
// names what is wrong, e.g. "unexpected end of JSON input".
[[nodiscard]] Result<nlohmann::json> Parse(std::string_view text);

// A deep copy that uses no stack per level of nesting.
nlohmann::json Copy(const nlohmann::json& value);

// The kind of the value, to be named with TypeName; binary data is written as a string.
JsonType TypeOf(const nlohmann::json& value);

}  // namespace vexa::platform::json
