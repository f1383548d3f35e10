// JSON text in and out over the nlohmann/json DOM, for small data that is built or edited
// (request bodies, host records, configuration). Written by the rules of write_text.h.
#pragma once

#include "platform/json/json_type.h"
#include "platform/json/text_writer.h"
#include "platform/json/write_text.h"

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace vexa::platform::json {

// Hands the value to the writer, event by event: members in the order the value keeps them (byte
// order of the names, or insertion order for an ordered_json).
void Write(TextWriter& writer, const nlohmann::json& value);
void Write(TextWriter& writer, const nlohmann::ordered_json& value);

// One line, no blanks between tokens.
std::string WriteCompact(const nlohmann::json& value);
// `indent` blanks per level, "key": value, empty arrays and objects as [] and {}.
std::string WriteIndented(const nlohmann::json& value, int indent = 2);

// The same, appended to `out` (avoids a copy for large documents).
void AppendCompact(std::string& out, const nlohmann::json& value);
// Members in insertion order, for request bodies whose member order is fixed by their model.
void AppendCompact(std::string& out, const nlohmann::ordered_json& value);
void AppendIndented(std::string& out, const nlohmann::json& value, int indent, int level = 0);

// Parses one JSON document (surrounding white space allowed). Never throws; the error text
// names what is wrong, e.g. "unexpected end of JSON input".
[[nodiscard]] Result<nlohmann::json> Parse(std::string_view text);

// A deep copy that uses no stack per level of nesting.
nlohmann::json Copy(const nlohmann::json& value);

// The kind of the value, to be named with TypeName; binary data is written as a string.
JsonType TypeOf(const nlohmann::json& value);

}  // namespace vexa::platform::json
