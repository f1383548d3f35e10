/*
 * Turns a JSON value into header and cell text, then into a terminal table. FormatTableData picks
 * a layout from the value's shape, and the layout functions fill a TableData through the shared
 * GetStringValue, skipping url members by way of isUrl. CreateTable then loads that data into a
 * table, which the caller prints. TableData owns copies of its text, and nothing is kept between
 * calls.
 */
#include "output/table_data.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "platform/yaml/yaml.h"

namespace vexa::output {
namespace {

using platform::json::Kind;
using platform::json::Member;
using Value = platform::json::Value;

// The length test must come first, because the three characters are then read unchecked. Only
// ASCII letters are folded, independent of the locale.
bool isUrl(std::string_view name) {
  if (name.size() != 3) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(name[0]) == 'u' && lower(name[1]) == 'r' && lower(name[2]) == 'l';
}

// Column names of an array of objects in order of first appearance; elements that are not
// objects add none.
std::vector<std::string> getAllKeysForMapArray(Value array) {
  std::vector<std::string> keys;
  std::unordered_set<std::string_view> seen;  // views of the document's own names
  for (Value element : array.Elements()) {
    for (const Member& member : element.Members()) {
      // insert reports false for a name already seen, so [{"b":1,"a":2},{"a":3,"c":4}] gives b, a,
      // c. The vector holds the order, which the set does not keep.
      if (isUrl(member.key()) || !seen.insert(member.key()).second) continue;
      keys.emplace_back(member.key());
    }
  }
  return keys;
}

// Cells follow the order of keys, so each row lines up with the headers; a member the element
// lacks becomes "-".
std::vector<std::string> cellsFor(Value element, const std::vector<std::string>& keys) {
  std::vector<std::string> cells;
  cells.reserve(keys.size());
  for (const auto& key : keys) cells.push_back(GetStringValue(element.Find(key)));
  return cells;
}

TableData getTableForMapArray(Value array) {
  TableData data;
  data.Headers = getAllKeysForMapArray(array);
  data.Values.reserve(array.Size());
  for (Value element : array.Elements()) data.Values.push_back(cellsFor(element, data.Headers));
  return data;
}

// `header` is the last segment of the user's query, which names the one column.
TableData getTableForPrimitivesArray(Value array, const std::string& header) {
  TableData data;
  data.Headers = {header};
  data.Values.reserve(array.Size());
  for (const Value& element : array.Elements()) data.Values.push_back({GetStringValue(&element)});
  return data;
}

std::optional<TableData> getTableForArray(Value array, const std::string& header) {
  if (array.Size() == 0) return std::nullopt;
  // The first element alone decides: [1,{"a":2}] becomes one column showing 1 and <Nested Object>.
  if (GetArrayElementType(array) == Kind::kObject) return getTableForMapArray(array);
  return getTableForPrimitivesArray(array, header);
}

// Builds one wide row and turns it on its side: {"a":1,"b":"x"} ends as the rows a,1 and b,x. If
// no member can be shown, the headers stay empty and CreateTable returns null.
std::optional<TableData> getTableForMap(Value object) {
  TableData row;
  row.Values.emplace_back();
  for (const Member& member : object.Members()) {
    if (isUrl(member.key())) continue;
    row.Headers.emplace_back(member.key());
    row.Values[0].push_back(GetStringValue(&member.value()));
  }
  return transposeTable(std::move(row));
}

// Expects at most one array member that is not a url, since a later one would replace the earlier.
// {"id":7,"tags":["a","b"]} gives the rows 7,a and 7,b; the array's columns come last wherever the
// member stood.
std::optional<TableData> getTableForMapWithSingleArrayProperty(Value object) {
  TableData data;
  std::vector<std::string> scalars;
  const Value* array = nullptr;
  std::string_view arrayName;
  for (const Member& member : object.Members()) {
    if (isUrl(member.key())) continue;
    if (member.value().IsArray()) {
      array = &member.value();
      arrayName = member.key();
      continue;
    }
    data.Headers.emplace_back(member.key());
    scalars.push_back(GetStringValue(&member.value()));
  }
  // The only array was the url member, which never shows: the other members one per row.
  if (array == nullptr) return getTableForMap(object);

  // Without this case the loops below would add no row, and the other members would vanish from
  // the output.
  if (array->Size() == 0) {
    data.Headers.emplace_back(arrayName);
    scalars.push_back("-");
    data.Values.push_back(std::move(scalars));
    return data;
  }
  data.Values.reserve(array->Size());
  if (GetArrayElementType(*array) == Kind::kObject) {
    const auto keys = getAllKeysForMapArray(*array);
    data.Headers.insert(data.Headers.end(), keys.begin(), keys.end());
    for (Value element : array->Elements()) {
      std::vector<std::string> row = scalars;  // each row its own copy
      auto cells = cellsFor(element, keys);
      // The cells are moved because they belong to this element only, while scalars is needed
      // again for the next row.
      row.insert(row.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
      data.Values.push_back(std::move(row));
    }
    return data;
  }
  data.Headers.emplace_back(arrayName);
  for (const Value& element : array->Elements()) {
    std::vector<std::string> row = scalars;
    row.push_back(GetStringValue(&element));
    data.Values.push_back(std::move(row));
  }
  return data;
}

std::optional<TableData> getTableForSingleValue(Value value, const std::string& header) {
  TableData data;
  data.Headers = {header};
  data.Values = {{GetStringValue(&value)}};
  return data;
}

}  // namespace

std::string GetLastQuerySegment(const std::string& query) {
  if (query.empty()) return "values";
  // A plain text search, not a parse: "items[].name" gives "name", and "length(a.b)" gives "b)".
  const auto dot = query.rfind('.');
  return dot == std::string::npos ? query : query.substr(dot + 1);
}

std::string FormatCellNumber(double value) {
  return platform::yaml::FormatShortestG(value);
}

std::string GetStringValue(const Value* value) {
  if (value == nullptr) return "-";
  switch (value->kind()) {
    case Kind::kNull:
      return "-";
    case Kind::kBool:
      return value->AsBool() ? "true" : "false";
    case Kind::kInt:
    case Kind::kUint:
    case Kind::kDouble:
      // Integers take the same path as fractions, so 999999 shows in full but 1000000 shows as
      // 1e+06.
      return FormatCellNumber(value->AsDouble());
    case Kind::kString:
      return std::string(value->AsString());
    case Kind::kObject:
      return "<Nested Object>";
    case Kind::kArray:
      return value->Size() == 0 ? "-" : "<Array>";
  }
  return "-";
}

// A url array counts too, so {"url":[1],"a":2} reaches the single-array layout, which then falls
// back to getTableForMap.
bool HasExactlyOneArrayProperty(Value value) {
  int arrays = 0;
  for (const Member& member : value.Members()) {
    if (member.value().IsArray()) ++arrays;
  }
  return arrays == 1;
}

Kind GetArrayElementType(Value array) {
  if (array.Size() == 0 || !array.IsArray()) return Kind::kNull;
  return array.Elements().front().kind();
}

std::optional<TableData> transposeTable(std::optional<TableData> data) {
  if (!data || data->Headers.empty()) return data;
  TableData out;
  out.Values.reserve(data->Headers.size());
  for (size_t i = 0; i < data->Headers.size(); ++i) {
    std::vector<std::string> row{data->Headers[i]};
    // A row shorter than the headers is padded with "-", so all new rows have equal length.
    for (const auto& old : data->Values) row.push_back(i < old.size() ? old[i] : std::string("-"));
    out.Values.push_back(std::move(row));
  }
  // The first row's length therefore fits every row; it exists because empty headers returned
  // early.
  out.Headers.assign(out.Values.front().size(), std::string());
  return out;
}

std::optional<TableData> FormatTableData(Value value, const std::string& query) {
  if (value.IsNull()) return std::nullopt;
  if (value.IsArray()) return getTableForArray(value, GetLastQuerySegment(query));
  // Must precede the IsObject test, which would also accept these objects and reduce the array to
  // a placeholder.
  if (HasExactlyOneArrayProperty(value)) return getTableForMapWithSingleArrayProperty(value);
  if (value.IsObject()) return getTableForMap(value);
  return getTableForSingleValue(value, GetLastQuerySegment(query));
}

std::unique_ptr<sdk::cirrane::terminal::Table> CreateTable(const std::optional<TableData>& data,
                                                           sdk::cirrane::terminal::UI& ui) {
  // Rows can exist without headers: [{}] yields one empty row and no column, and counts as nothing
  // to show.
  if (!data || data->Headers.empty()) return nullptr;
  auto table = ui.Table(data->Headers);
  for (const auto& row : data->Values) table->Add(row);
  return table;
}

}  // namespace vexa::output
