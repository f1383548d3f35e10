// Any JSON value as rows and columns for the terminal table.
//
// The layout follows the value's shape: an array of objects gives one column per member name
// (in order of first appearance) and one row per element; an array of anything else gives one
// column named after the query's last segment; an object with exactly one array-valued member
// repeats its other members in front of each element of that array; any other object gives one
// row per member; a lone scalar gives a one-cell table. Members named "url" (any case) never
// show, and nested values show as placeholders.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/document.h"
#include "sdk/cirrane/terminal/table.h"
#include "sdk/cirrane/terminal/ui.h"

namespace vexa::output {

struct TableData {
  std::vector<std::string> Headers;
  std::vector<std::vector<std::string>> Values;

  bool operator==(const TableData&) const = default;
};

// The table for the value; nothing for null and for shapes that leave no column. Sets the name
// of one-column tables from the query.
std::optional<TableData> FormatTableData(platform::json::Value value, const std::string& query);

// A table over the UI with the data's headers and rows, not yet printed; nothing when there is
// no data or no header.
std::unique_ptr<sdk::cirrane::terminal::Table> CreateTable(const std::optional<TableData>& data,
                                                           sdk::cirrane::terminal::UI& ui);

// The header of one-column tables: "values" for no query, else the text after the query's last ".".
std::string GetLastQuerySegment(const std::string& query);

// The text of one cell; nullptr stands for a missing member.
std::string GetStringValue(const platform::json::Value* value);

// True for an object with exactly one member whose value is an array.
bool HasExactlyOneArrayProperty(platform::json::Value value);

// The kind of the array's first element (null for an empty array or no array).
platform::json::Kind GetArrayElementType(platform::json::Value array);

// One row per header: the header text followed by that column's cells; the new headers are
// empty texts. Missing data or data without headers is returned unchanged.
std::optional<TableData> transposeTable(std::optional<TableData> data);

// A number as a table cell shows it: the fewest digits that read back to the same double, in
// fixed notation for decimal exponents from -4 to 5 and as 1e+06 otherwise.
std::string FormatCellNumber(double value);

}  // namespace vexa::output
