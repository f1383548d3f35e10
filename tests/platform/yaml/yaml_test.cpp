#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/yaml/yaml.h"
#include "support/tree_values.h"

namespace vexa::platform::yaml {
namespace {

// %g with the fewest digits, the long way: the shortest digits in scientific notation first,
// whose exponent then chooses between them and the fixed notation.
std::string shortestGTheLongWay(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string scientific(buffer, end);
  const int exponent = std::stoi(scientific.substr(scientific.find('e') + 1));
  if (exponent < -4 || exponent > 5) return scientific;
  auto [fixedEnd, fixedEc] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, fixedEnd);
}

TEST(YamlNumbers, ShortestGChoosesTheNotationAsTheExponentOfTheShortestDigitsDoes) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1e-4,
                                1e6,
                                999999.9999999999,
                                123456,
                                1e-5,
                                0.011,
                                5e-324,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min()};
  for (const double edge : {1e-4, 1e6, 1e5, 1e-3}) {
    double below = edge, above = edge;
    for (int i = 0; i < 4; ++i) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 1e300);
      values.insert(values.end(), {below, above, -below, -above});
    }
  }
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const double any = std::bit_cast<double>(random());
    if (std::isfinite(any)) values.push_back(any);
    values.push_back(std::ldexp(static_cast<double>(random() % 2000000) / 1000, -static_cast<int>(random() % 24)));
  }
  for (const double value : values) {
    EXPECT_EQ(FormatShortestG(value), shortestGTheLongWay(value)) << std::hexfloat << value;
  }
  EXPECT_EQ(FormatShortestG(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(FormatShortestG(-std::numeric_limits<double>::infinity()), "-Inf");
}

// The writer over a small tree.
Result<std::string> WriteTree(const nlohmann::json& tree) {
  json::Arena arena;
  return Write(vexa::testing::ValueOf(tree, arena));
}

std::string yamlOf(const std::string& jsonText) {
  auto out = FromJson(jsonText);
  EXPECT_TRUE(out.has_value()) << jsonText << ": " << (out ? "" : out.error().message);
  return out ? *out : std::string();
}

TEST(YamlWriter, WritesDocumentsInBlockStyle) {
  struct Case {
    const char* json;
    const char* yaml;
  } cases[] = {
      {"null", "null\n"},
      {"true", "true\n"},
      {R"("abc")", "abc\n"},
      {R"({"b":1,"a":[1,2]})", "a:\n- 1\n- 2\nb: 1\n"},
      {R"({"k":[{"b":"x","a":1}],"e":{}})", "e: {}\nk:\n- a: 1\n  b: x\n"},
      {R"({"a":{"b":{"c":[]}}})", "a:\n  b:\n    c: []\n"},
      {R"([[1,2],[3]])", "- - 1\n  - 2\n- - 3\n"},
      {R"({"text":"line one\nline two"})", "text: |-\n  line one\n  line two\n"},
      {R"({"text":"ends with a break\n"})", "text: |\n  ends with a break\n"},
      {R"({"\u00fcber":"gr\u00fc\u00df"})",
       "\xC3\xBC"
       "ber: gr\xC3\xBC\xC3\x9F\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(yamlOf(c.json), c.yaml) << c.json;
}

TEST(YamlWriter, QuotesStringsThatWouldReadAsAnotherType) {
  struct Case {
    const char* text;
    const char* yaml;
  } cases[] = {
      {"true", "\"true\"\n"},
      {"False", "\"False\"\n"},
      {"yes", "\"yes\"\n"},
      {"off", "\"off\"\n"},
      {"null", "\"null\"\n"},
      {"~", "\"~\"\n"},
      {"", "\"\"\n"},
      {"12", "\"12\"\n"},
      {"-3", "\"-3\"\n"},
      {"1.5", "\"1.5\"\n"},
      {"1e5", "\"1e5\"\n"},
      {"0x1F", "\"0x1F\"\n"},
      {"0777", "\"0777\"\n"},
      {"1_000", "\"1_000\"\n"},
      {".inf", "\".inf\"\n"},
      {"2021-03-04", "\"2021-03-04\"\n"},
      {"<<", "\"<<\"\n"},
      {"1:20", "\"1:20\"\n"},
      {"a: b", "'a: b'\n"},
      {"- x", "'- x'\n"},
      {"#tag", "'#tag'\n"},
      {"plain words", "plain words\n"},
      {"null value", "null value\n"},
      {"1.2.3", "1.2.3\n"},
      {"v12", "v12\n"},
      {"n", "\"n\"\n"},
      {"Y", "\"Y\"\n"},
      {".", ".\n"},
      // Read as another type, or refused, by a YAML 1.2 reader only: the octal 0o form, "_"
      // after a sign or a leading point; and "=", which no reader loads.
      {"=", "\"=\"\n"},
      {"0o17", "\"0o17\"\n"},
      {"+0o7", "\"+0o7\"\n"},
      {"0o_", "\"0o_\"\n"},
      {"+_", "\"+_\"\n"},
      {"-_1", "\"-_1\"\n"},
      {"._", "\"._\"\n"},
      {"._5", "\"._5\"\n"},
      {"+._", "\"+._\"\n"},
      // Their neighbours read as strings everywhere.
      {"==", "==\n"},
      {"_5", "_5\n"},
      {"0o8", "0o8\n"},
      {"+_x", "+_x\n"},
  };
  for (const auto& c : cases) {
    nlohmann::json value = c.text;
    auto out = WriteTree(value);
    ASSERT_TRUE(out.has_value()) << c.text;
    EXPECT_EQ(*out, c.yaml) << c.text;
  }
}

TEST(YamlWriter, QuotesKeysLikeValues) {
  EXPECT_EQ(yamlOf(R"({"true":1,"12":"x","":null})"), "\"\": null\n\"12\": x\n\"true\": 1\n");
}

// Whole numbers in the JSON text stay integers; others take the shortest %g form, with a point
// before an exponent so that YAML 1.1 readers too take a float.
TEST(YamlWriter, WritesNumbersAsTheirJsonTextReadsBack) {
  struct Case {
    nlohmann::json value;
    const char* yaml;
  } cases[] = {
      {1000000, "1000000\n"},
      {1000000.0, "1000000\n"},  // the JSON text is 1000000
      {-3, "-3\n"},
      {0, "0\n"},
      {0.5, "0.5\n"},
      {123456.5, "123456.5\n"},
      {1234567.5, "1.2345675e+06\n"},
      {0.0001, "0.0001\n"},
      {0.00001, "1.0e-05\n"},
      {1e-7, "1.0e-07\n"},
      {-1e-7, "-1.0e-07\n"},
      {1.5e-7, "1.5e-07\n"},
      {5e-324, "5.0e-324\n"},
      {1e21, "1.0e+21\n"},
      {1e20, "100000000000000000000\n"},
      {18446744073709551615u, "18446744073709551615\n"},
      {-2.5, "-2.5\n"},
  };
  for (const auto& c : cases) {
    auto out = WriteTree(c.value);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, c.yaml) << c.value.dump();
  }
}

TEST(YamlWriter, FoldsLongLinesAtABlankPastEightyColumns) {
  const std::string words =
      "this is a rather long description that goes on and on past the eighty column limit of the writer";
  const std::string out = yamlOf(nlohmann::json{{"description", words}}.dump());
  EXPECT_EQ(out,
            "description: this is a rather long description that goes on and on past the eighty\n"
            "  column limit of the writer\n");
  // a long word without blanks is never broken
  const std::string word(100, 'x');
  EXPECT_EQ(yamlOf(nlohmann::json(word).dump()), word + "\n");
}

TEST(YamlWriter, SortsKeysInNaturalOrder) {
  // Each key sorts strictly before the next one.
  const std::vector<std::string> ordered = {"",    "1",    "2",    "10", "a",  "a-b", "a1", "a2",      "a9",
                                            "a10", "a10b", "a011", "aB", "ab", "abc", "b",  "\xC3\xBC"};
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_TRUE(NaturalLess(ordered[i], ordered[i + 1])) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_FALSE(NaturalLess(ordered[i + 1], ordered[i])) << ordered[i + 1] << " !< " << ordered[i];
  }
  EXPECT_FALSE(NaturalLess("a", "a"));
  // Letters sort by code point: upper case before lower case; a non-letter before any letter.
  EXPECT_TRUE(NaturalLess("Zeta", "alpha"));
  EXPECT_TRUE(NaturalLess("_id", "id"));
  EXPECT_TRUE(NaturalLess("item_2", "itemA"));

  EXPECT_EQ(yamlOf(R"({"a10":1,"a9":2,"B":3,"a":4})"), "B: 3\na: 4\na9: 2\na10: 1\n");
}

TEST(YamlWriter, RejectsTextThatIsNoJson) {
  auto out = FromJson("{not json");
  ASSERT_FALSE(out.has_value());
  EXPECT_FALSE(out.error().message.empty());
}

}  // namespace
}  // namespace vexa::platform::yaml
