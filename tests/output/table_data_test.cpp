/*
 * Checks how a generic JSON value becomes table text: first the wording of single cells, then the
 * choice of headers and rows by the value's shape, and last the handover to a table of the
 * terminal UI. Small helpers turn the nlohmann trees written in the tests into platform values
 * inside an arena that lives for one call. They return plain strings, flags or TableData, which
 * the tests compare as a whole.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <sstream>

#include "output/table_data.h"
#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/ui.h"
#include "support/tree_values.h"

namespace vexa::output {
namespace {

using Json = nlohmann::json;
using Rows = std::vector<std::vector<std::string>>;

// The table functions over small trees, as the tests write their values.
std::string CellOf(const Json* value) {
  // A null pointer stands for a missing member and is passed on as such, so it takes a different
  // path from a JSON null, although both end as "-".
  if (value == nullptr) return GetStringValue(nullptr);
  // The arena is declared before the converted value, so it is still there while the cell text is
  // made.
  platform::json::Arena arena;
  const platform::json::Value converted = vexa::testing::ValueOf(*value, arena);
  return GetStringValue(&converted);
}

bool OneArrayProperty(const Json& value) {
  platform::json::Arena arena;
  return HasExactlyOneArrayProperty(vexa::testing::ValueOf(value, arena));
}

std::optional<TableData> TableOf(const Json* value, const std::string& query) {
  // Without a tree the function gets a default-constructed value, which must give no table.
  if (value == nullptr) return FormatTableData(platform::json::Value(), query);
  platform::json::Arena arena;
  return FormatTableData(vexa::testing::ValueOf(*value, arena), query);
}

TEST(GetStringValue, WritesEachKindOfValueAsOneCell) {
  struct Case {
    // An empty string stays an empty cell, while an empty array reads "-" like a missing value. An
    // empty object still reads "<Nested Object>".
    std::optional<Json> value;  // nullopt: the member is missing
    const char* want;
  } cases[] = {
      {std::nullopt, "-"},
      {Json(nullptr), "-"},
      {Json(true), "true"},
      {Json(false), "false"},
      {Json("text\nwith break"), "text\nwith break"},
      {Json(""), ""},
      {Json::object({{"a", 1}}), "<Nested Object>"},
      {Json::object(), "<Nested Object>"},
      {Json::array(), "-"},
      {Json::array({1}), "<Array>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CellOf(c.value ? &*c.value : nullptr), c.want) << (c.value ? c.value->dump() : "missing");
  }
}

// Numbers are doubles in the generic value; cells show them as %g with the fewest digits that
// read back, so whole numbers of seven digits or more take the exponent form.
TEST(GetStringValue, WritesNumbersInShortestGForm) {
  // The form changes at both ends of the range: 999999 stays plain but 1000000 becomes 1e+06, and
  // 0.0001 stays plain but 0.00001 becomes 1e-05. 9007199254740993 is 2^53 + 1, which a double
  // can't hold, so the cell shows the neighbour ending in 2.
  struct Case {
    Json value;
    const char* want;
  } cases[] = {
      {1000000, "1e+06"},
      {123456, "123456"},
      {999999, "999999"},
      {0.00001, "1e-05"},
      {0.0001, "0.0001"},
      {2.5, "2.5"},
      {1234567.0, "1.234567e+06"},
      {-1000000, "-1e+06"},
      {0, "0"},
      {-0.5, "-0.5"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {0.1, "0.1"},
      {123456.789, "123456.789"},
      {9007199254740993LL, "9.007199254740992e+15"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
  };
  // dump() writes infinity as null, so a failure of that case is labelled "null".
  for (const auto& c : cases) EXPECT_EQ(CellOf(&c.value), c.want) << c.value.dump();
}

// The split is purely textual. A query without a dot is its own segment, brackets stay ("a.b[0]"
// gives "b[0]"), and only an empty query falls back to "values"; "a." gives an empty header
// instead.
TEST(GetLastQuerySegment, TakesTheTextAfterTheLastDot) {
  struct Case {
    const char* query;
    const char* want;
  } cases[] = {
      {"", "values"},     {"name", "name"}, {"annotations[*].text", "text"}, {"length(items)", "length(items)"},
      {"a.b[0]", "b[0]"}, {"a.", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetLastQuerySegment(c.query), c.want) << c.query;
}

// "url" counts here although it never becomes a column, so an object whose one array is "url"
// still passes this check. An array at the top is not an object with members, hence false for
// [[1]].
TEST(HasExactlyOneArrayProperty, CountsArrayMembersIncludingUrl) {
  EXPECT_TRUE(OneArrayProperty(Json::parse(R"({"a":[],"b":1})")));
  EXPECT_TRUE(OneArrayProperty(Json::parse(R"({"url":[1]})")));
  EXPECT_FALSE(OneArrayProperty(Json::parse(R"({"a":[],"b":[]})")));
  EXPECT_FALSE(OneArrayProperty(Json::parse(R"({"a":1})")));
  EXPECT_FALSE(OneArrayProperty(Json::parse(R"([[1]])")));
}

TEST(TransposeTable, TurnsColumnsIntoRowsUnderEmptyHeaders) {
  auto out = transposeTable(TableData{{"a", "b"}, {{"1", "2"}, {"3", "4"}}});
  ASSERT_TRUE(out.has_value());
  // Each old header starts a new row, followed by that column's value from every old row: "a"
  // takes 1 from the first and 3 from the second. The blank headers number the old rows plus one,
  // here three.
  EXPECT_EQ(*out, (TableData{{"", "", ""}, {{"a", "1", "3"}, {"b", "2", "4"}}}));
  EXPECT_FALSE(transposeTable(std::nullopt).has_value());
  EXPECT_EQ(transposeTable(TableData{}), TableData{});
}

TEST(FormatTableData, ChoosesTheLayoutByShape) {
  struct Case {
    const char* name;
    const char* json;
    const char* query;
    // nullopt means that no table data exists at all. That differs from data with no headers and
    // one empty row, which comes from an object that has no member left to show.
    std::optional<TableData> want;
  } cases[] = {
      {"null gives no table", "null", "", std::nullopt},
      {"string without query: one column named values", R"("hello")", "", TableData{{"values"}, {{"hello"}}}},
      {"scalar under a query: the query's last segment", "42", "a.count", TableData{{"count"}, {{"42"}}}},
      {"empty array gives no table", "[]", "", std::nullopt},
      {"array of names under a query", R"(["x","y"])", "items[*].name", TableData{{"name"}, {{"x"}, {"y"}}}},
      {"array starting with null: one column", R"([null,1,{"a":1},[],[2]])", "",
       TableData{{"values"}, {{"-"}, {"1"}, {"<Nested Object>"}, {"-"}, {"<Array>"}}}},
      {"array of objects: columns in order of first appearance", R"([{"b":1,"a":2},{"c":3,"a":4}])", "",
       TableData{{"a", "b", "c"}, {{"2", "1", "-"}, {"4", "-", "3"}}}},
      {"url members never become columns", R"([{"URL":"u","Url":"v","name":"n"}])", "", TableData{{"name"}, {{"n"}}}},
      {"array of objects with non-object elements", R"([{"a":1},2])", "", TableData{{"a"}, {{"1"}, {"-"}}}},
      {"object: one row per member under blank headers", R"({"b":true,"a":"x","url":"u","n":{"k":1}})", "",
       TableData{{"", ""}, {{"a", "x"}, {"b", "true"}, {"n", "<Nested Object>"}}}},
      // No member left: the data has no headers, so no table is made of it.
      {"object with only url leaves no header", R"({"url":"u"})", "", TableData{{}, {{}}}},
      {"empty object leaves no header", "{}", "", TableData{{}, {{}}}},
      {"single array member of objects",
       R"({"id":"p1","annotators":[{"name":"a","url":"x"},{"name":"b","version":"2"}]})", "",
       TableData{{"id", "name", "version"}, {{"p1", "a", "-"}, {"p1", "b", "2"}}}},
      {"single array member of scalars", R"({"id":"p1","tags":["t1","t2"],"meta":{"k":1}})", "",
       TableData{{"id", "meta", "tags"}, {{"p1", "<Nested Object>", "t1"}, {"p1", "<Nested Object>", "t2"}}}},
      {"single empty array member", R"({"list":[],"n":1})", "", TableData{{"n", "list"}, {{"1", "-"}}}},
      {"only array member is url: the other members one per row", R"({"url":[1,2],"name":"x"})", "",
       TableData{{"", ""}, {{"name", "x"}}}},
      {"two array members: one row per member", R"({"a":[1],"b":[]})", "",
       TableData{{"", ""}, {{"a", "<Array>"}, {"b", "-"}}}},
  };
  for (const auto& c : cases) {
    // The first element decides how an array is laid out: [null,1,{"a":1},[],[2]] becomes one
    // column, while [{"a":1},2] gets the column "a" with "-" for the 2. An object with exactly one
    // array repeats its other members on a row for each element, with the array's columns last. If
    // that array is empty, one row with "-" remains, so {"list":[],"n":1} gives "n", "list" over
    // "1", "-".
    const Json value = Json::parse(c.json);
    EXPECT_EQ(TableOf(&value, c.query), c.want) << c.name;
  }
  EXPECT_FALSE(TableOf(nullptr, "").has_value());
}

TEST(FormatTableData, RowsOfOneArrayMemberEachHoldTheirOwnElement) {
  const Json value = Json::parse(R"({"a":"s1","b":"s2","items":[{"v":1},{"v":2},{"v":3}]})");
  auto data = TableOf(&value, "");
  ASSERT_TRUE(data.has_value());
  // The shared cells s1 and s2 repeat while the last one changes. Rows that shared storage would
  // all end up showing the last element, 3.
  EXPECT_EQ(data->Values, (Rows{{"s1", "s2", "1"}, {"s1", "s2", "2"}, {"s1", "s2", "3"}}));
}

TEST(FormatTableData, EachCallHeadsItsOneColumnWithItsOwnQuerySegment) {
  const Json value = "x";
  const Json list = Json::array({1, 2});
  // The query with a segment comes first on purpose of the check: a header kept from this call
  // would show up as "b" in the next two, which must read "values".
  EXPECT_EQ(TableOf(&value, "a.b")->Headers, std::vector<std::string>{"b"});
  EXPECT_EQ(TableOf(&list, "")->Headers, std::vector<std::string>{"values"});
  EXPECT_EQ(TableOf(&value, "")->Headers, std::vector<std::string>{"values"});
}

TEST(CreateTable, AddsEveryRowToATableOfTheUi) {
  // There is no fixture here, so the colour switch is saved, turned off and put back by hand. The
  // expected text below holds no escapes.
  const bool saved = sdk::cirrane::terminal::ColorSwitch();
  sdk::cirrane::terminal::SetColorSwitch(false);
  std::istringstream in;
  std::ostringstream out, err;
  sdk::cirrane::terminal::TerminalUI ui(in, out, err);
  EXPECT_EQ(CreateTable(std::nullopt, ui), nullptr);
  // Rows alone don't make a table: without headers the result is null, just as for absent data.
  EXPECT_EQ(CreateTable(TableData{{}, {{"x"}}}, ui), nullptr);
  auto table = CreateTable(TableData{{"h"}, {{"1"}, {"22"}}}, ui);
  ASSERT_NE(table, nullptr);
  // Creating the table and adding its rows writes nothing; the text appears only with Print.
  EXPECT_EQ(out.str(), "");
  table->Print();
  EXPECT_EQ(out.str(), "h   \n1   \n22   \n");
  sdk::cirrane::terminal::SetColorSwitch(saved);
}

}  // namespace
}  // namespace vexa::output
