/*
 * Turns a JSON value into column headers and rows of text, then into a terminal table.
 * FormatTableData chooses a layout by the value's shape: an array, an object with a single array,
 * another object or a lone value. The layout helpers fill a TableData whose value cells come from
 * GetStringValue, and CreateTable passes it to the UI. Empty headers or no TableData mean that
 * there is nothing to show.
 */
#include "utils/table_data.h"

#include <algorithm>
#include <utility>

#include "platform/yaml/yaml.h"

namespace vexa::utils {
namespace {

using Json = nlohmann::json;

// Matches the whole name in either letter case: "URL" and "Url" match, "urls" does not. The size
// check also keeps the three index reads in range.
bool isUrl(const std::string& name) {
  if (name.size() != 3) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(name[0]) == 'u' && lower(name[1]) == 'r' && lower(name[2]) == 'l';
}

// Null covers both a missing member and an element that is no object; GetStringValue turns it into
// "-". Otherwise the pointer refers into `object` and lasts no longer than it does.
const Json* member(const Json& object, const std::string& name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// Column names of an array of objects in order of first appearance; elements that are not
// objects add none.
std::vector<std::string> getAllKeysForMapArray(const Json& array) {
  std::vector<std::string> keys;
  for (const auto& element : array) {
    if (!element.is_object()) continue;
    for (const auto& [name, value] : element.items()) {
      (void)value;
      // [{"b":1},{"a":2,"b":3}] gives the columns b, a: a later element only appends names not yet
      // seen.
      if (isUrl(name) || std::find(keys.begin(), keys.end(), name) != keys.end()) continue;
      keys.push_back(name);
    }
  }
  return keys;
}

std::vector<std::string> cellsFor(const Json& element, const std::vector<std::string>& keys) {
  std::vector<std::string> cells;
  cells.reserve(keys.size());
  for (const auto& key : keys) cells.push_back(GetStringValue(member(element, key)));
  return cells;
}

// Two passes, because the columns must be known before any row is filled:
// [{"id":1},{"id":2,"name":"x"}] gives the rows 1, "-" and 2, "x". An element that is no object
// still gets a row, all "-".
TableData getTableForMapArray(const Json& array) {
  TableData data;
  data.Headers = getAllKeysForMapArray(array);
  data.Values.reserve(array.size());
  for (const auto& element : array) data.Values.push_back(cellsFor(element, data.Headers));
  return data;
}

// `header` is the last segment of the user's query, which names the one column.
TableData getTableForPrimitivesArray(const Json& array, const std::string& header) {
  TableData data;
  data.Headers = {header};
  data.Values.reserve(array.size());
  for (const auto& element : array) data.Values.push_back({GetStringValue(&element)});
  return data;
}

std::optional<TableData> getTableForArray(const Json& array, const std::string& header) {
  if (array.empty()) return std::nullopt;
  // The first element decides for the whole array: [1,{"a":2}] becomes one column holding "1" and
  // "<Nested Object>".
  if (GetArrayElementType(array) == Json::value_t::object) return getTableForMapArray(array);
  return getTableForPrimitivesArray(array, header);
}

// Builds one wide row and turns it on its side, so {"id":7,"name":"x"} shows as the rows id, 7 and
// name, x.
std::optional<TableData> getTableForMap(const Json& object) {
  TableData row;
  row.Values.emplace_back();
  for (const auto& [name, value] : object.items()) {
    if (isUrl(name)) continue;
    row.Headers.push_back(name);
    row.Values[0].push_back(GetStringValue(&value));
  }
  return transposeTable(std::move(row));
}

// Repeats the other members on every row of the array and puts the array's columns last:
// {"items":[{"id":1},{"id":2}],"total":2} gives the headers total, id and the rows 2, 1 and 2, 2.
std::optional<TableData> getTableForMapWithSingleArrayProperty(const Json& object) {
  TableData data;
  std::vector<std::string> scalars;
  const Json* array = nullptr;
  std::string arrayName;
  for (const auto& [name, value] : object.items()) {
    if (isUrl(name)) continue;
    if (value.is_array()) {
      array = &value;
      arrayName = name;
      continue;
    }
    data.Headers.push_back(name);
    scalars.push_back(GetStringValue(&value));
  }
  // The only array was the url member, which never shows: the other members one per row.
  if (array == nullptr) return getTableForMap(object);

  // Without a row of its own, an empty array would hide the other members' values too.
  if (array->empty()) {
    data.Headers.push_back(arrayName);
    scalars.push_back("-");
    data.Values.push_back(std::move(scalars));
    return data;
  }
  if (GetArrayElementType(*array) == Json::value_t::object) {
    const auto keys = getAllKeysForMapArray(*array);
    data.Headers.insert(data.Headers.end(), keys.begin(), keys.end());
    for (const auto& element : *array) {
      std::vector<std::string> row = scalars;  // each row its own copy
      auto cells = cellsFor(element, keys);
      row.insert(row.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
      data.Values.push_back(std::move(row));
    }
    return data;
  }
  data.Headers.push_back(arrayName);
  for (const auto& element : *array) {
    std::vector<std::string> row = scalars;
    row.push_back(GetStringValue(&element));
    data.Values.push_back(std::move(row));
  }
  return data;
}

std::optional<TableData> getTableForSingleValue(const Json& value, const std::string& header) {
  TableData data;
  data.Headers = {header};
  data.Values = {{GetStringValue(&value)}};
  return data;
}

}  // namespace

// Splits at the last dot without parsing the query: "items[*].id" gives "id", and "items[0]" comes
// back whole.
std::string GetLastQuerySegment(const std::string& query) {
  if (query.empty()) return "values";
  const auto dot = query.rfind('.');
  return dot == std::string::npos ? query : query.substr(dot + 1);
}

std::string FormatCellNumber(double value) {
  return platform::yaml::FormatShortestG(value);
}

// Nested values are named, not expanded. An empty string stays an empty cell, unlike null and an
// empty array, which show "-".
std::string GetStringValue(const Json* value) {
  if (value == nullptr) return "-";
  switch (value->type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "-";
    case Json::value_t::boolean:
      return value->get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return FormatCellNumber(value->get<double>());
    case Json::value_t::string:
      return value->get<std::string>();
    case Json::value_t::object:
      return "<Nested Object>";
    case Json::value_t::array:
      return value->empty() ? "-" : "<Array>";
    case Json::value_t::binary:
      return "<Array>";
  }
  return "-";
}

// A url member counts here as well, so {"url":[],"items":[1]} has two arrays and FormatTableData
// lays it out by getTableForMap.
bool HasExactlyOneArrayProperty(const Json& value) {
  if (!value.is_object()) return false;
  int arrays = 0;
  for (const auto& item : value) {
    if (item.is_array()) ++arrays;
  }
  return arrays == 1;
}

Json::value_t GetArrayElementType(const Json& array) {
  if (!array.is_array() || array.empty()) return Json::value_t::null;
  return array.front().type();
}

// Each header becomes the first cell of its own row, followed by that column's value from every
// old row; "-" fills in where an old row is too short.
std::optional<TableData> transposeTable(std::optional<TableData> data) {
  if (!data || data->Headers.empty()) return data;
  TableData out;
  out.Values.reserve(data->Headers.size());
  for (size_t i = 0; i < data->Headers.size(); ++i) {
    std::vector<std::string> row{data->Headers[i]};
    for (const auto& old : data->Values) row.push_back(i < old.size() ? old[i] : std::string("-"));
    out.Values.push_back(std::move(row));
  }
  // One blank header per cell: two old rows give three. The list must not be empty, since
  // CreateTable takes that as no table.
  out.Headers.assign(out.Values.front().size(), std::string());
  return out;
}

std::optional<TableData> FormatTableData(const Json* value, const std::string& query) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_array()) return getTableForArray(*value, GetLastQuerySegment(query));
  // Must come before the plain object case, which would accept this object too and show its array
  // only as "<Array>" or "-".
  if (HasExactlyOneArrayProperty(*value)) return getTableForMapWithSingleArrayProperty(*value);
  if (value->is_object()) return getTableForMap(*value);
  return getTableForSingleValue(*value, GetLastQuerySegment(query));
}

// The table is filled but not printed. Callers must check for null, which also results when url
// was the only member.
std::unique_ptr<sdk::cirrane::terminal::Table> CreateTable(const std::optional<TableData>& data,
                                                           sdk::cirrane::terminal::UI& ui) {
  if (!data || data->Headers.empty()) return nullptr;
  auto table = ui.Table(data->Headers);
  for (const auto& row : data->Values) table->Add(row);
  return table;
}

}  // namespace vexa::utils
