/*
 * Drives the JSON writer and parser through tables of fixed cases. In the writer tests a value or
 * a plain string goes through the compact, indented, quoting or option-driven entry point, and the
 * whole output is compared byte for byte. The parser tests go the other way, from text to a value
 * or to an error held in the result. The tests share no state and can run in any order. Writer and
 * parser meet in the last test, where parsed integers are written out again.
 */
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/json/json.h"

namespace vexa::platform::json {
namespace {

using nlohmann::json;

struct WriteCase {
  const char* name;
  json value;
  std::string compact;
};

std::string raw(std::string s) {
  return s;
}

// Numbers switch to exponent form at 1e21 and below 1e-6, so the table has a value on each side of
// both limits. 123456789012345678901.0 / 1000 prints as 123456789012345680: the shortest digits
// that identify the double, filled up with a zero. NaN and infinity have no JSON number form and
// become null, and negative zero loses its sign.
TEST(JsonWriter, WritesEachValueExactly) {
  const std::vector<WriteCase> cases = {
      {"null", json(nullptr), "null"},
      {"booleans", json::array({true, false}), "[true,false]"},
      {"integers stay integers", json::array({0, -7, 9007199254740993LL}), "[0,-7,9007199254740993]"},
      {"largest unsigned", json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {"double with integer value", json(1000000.0), "1000000"},
      {"half", json(0.5), "0.5"},
      {"exponent from 1e21", json(1e21), "1e+21"},
      {"just below 1e21", json(123456789012345678901.0 / 1000), "123456789012345680"},
      {"largest plain", json(999999999999999900000.0), "999999999999999900000"},
      {"small exponent", json(1e-7), "1e-7"},
      {"smallest plain", json(0.000001), "0.000001"},
      {"shortest round trip", json(0.1 + 0.2), "0.30000000000000004"},
      {"negative with exponent", json(-1.5e-10), "-1.5e-10"},
      {"big with digits", json(1.2345e25), "1.2345e+25"},
      {"negative zero", json(-0.0), "0"},
      {"not a number", json(std::nan("")), "null"},
      {"infinity", json(std::numeric_limits<double>::infinity()), "null"},
      {"html characters", json("<a href=\"x\">&</a>"), R"("\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e")"},
      {"line and paragraph separators",
       json(raw("a\xE2\x80\xA8"
                "b\xE2\x80\xA9"
                "c")),
       R"("a\u2028b\u2029c")"},
      {"controls", json(raw(std::string("\b\f\n\r\t\x01\x1f\x7f", 8))), "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
      {"quote and backslash", json("\"\\"), R"("\"\\")"},
      {"valid multi-byte text stays", json(raw("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")),
       "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"stray continuation byte", json(raw("a\x80z")), R"("a\ufffdz")"},
      {"truncated sequence at the end", json(raw("a\xE2\x82")), R"("a\ufffd\ufffd")"},
      {"overlong encoding", json(raw("\xC0\xAF")), R"("\ufffd\ufffd")"},
      {"encoded surrogate", json(raw("\xED\xA0\x80")), R"("\ufffd\ufffd\ufffd")"},
      {"above U+10FFFF", json(raw("\xF4\x90\x80\x80")), R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"members in byte order", json::parse(R"({"b":1,"B":2,"a":3,"é":4,"_":5})"),
       "{\"B\":2,\"_\":5,\"a\":3,\"b\":1,\"\xC3\xA9\":4}"},
      {"escaped member names", json::object({{"<k>", 1}}), R"({"\u003ck\u003e":1})"},
      {"nested empties", json::parse(R"({"a":[],"b":{}})"), R"({"a":[],"b":{}})"},
      {"binary as base64", json::binary({'h', 'i', '!', '?'}), R"("aGkhPw==")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteCompact(c.value), c.compact) << c.name;
  }
}

// The same text quoted with each set of escapes: minimal escapes touch only quotes,
// backslashes and controls, and keep every other byte as it came.
TEST(JsonWriter, QuotesWithTheChosenEscapes) {
  // Holds two expected texts for one input: output for the default escapes, minimal for
  // Escapes::kMinimal. They differ where HTML characters, line separators or invalid UTF-8 occur.
  // Minimal passes the stray byte 80 through, so its result is valid UTF-8 only if the input was.
  struct QuoteCase {
    const char* name;
    std::string text;
    std::string output;
    std::string minimal;
  };
  const std::vector<QuoteCase> cases = {
      {"plain text", "abc", R"("abc")", R"("abc")"},
      {"quote and backslash", "\"\\", R"("\"\\")", R"("\"\\")"},
      {"named controls", "\b\f\n\r\t", R"("\b\f\n\r\t")", R"("\b\f\n\r\t")"},
      {"other controls and DEL", std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\"", "\"\\u0001\\u001f\x7f\""},
      {"html characters", "<&>", R"("\u003c\u0026\u003e")", R"("<&>")"},
      {"line separator", "a\xE2\x80\xA8z", R"("a\u2028z")", "\"a\xE2\x80\xA8z\""},
      {"invalid UTF-8", "a\x80z", R"("a\ufffdz")", "\"a\x80z\""},
      {"valid multi-byte text", "\xC3\xA9", "\"\xC3\xA9\"", "\"\xC3\xA9\""},
  };
  for (const auto& c : cases) {
    // AppendQuoted adds to what the string already holds, so each set of escapes gets a fresh
    // string.
    std::string output;
    AppendQuoted(output, c.text);
    EXPECT_EQ(output, c.output) << c.name;
    std::string minimal;
    AppendQuoted(minimal, c.text, Escapes::kMinimal);
    EXPECT_EQ(minimal, c.minimal) << c.name;
  }
}

// The source lists b before a, but json sorts its members, so a comes out first. Empty objects and
// arrays stay on one line, and the text ends without a line break.
TEST(JsonWriter, IndentsLikeTheCompactFormWithLineBreaks) {
  const json value = json::parse(R"({"b":[1,{"c":null}],"a":{},"d":[],"e":"x"})");
  EXPECT_EQ(WriteIndented(value),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {\n"
            "      \"c\": null\n"
            "    }\n"
            "  ],\n"
            "  \"d\": [],\n"
            "  \"e\": \"x\"\n"
            "}");
  // The second argument is the number of spaces per level, two when left out. A lone scalar has
  // nothing to break and matches its compact form.
  EXPECT_EQ(WriteIndented(json::array({1}), 4), "[\n    1\n]");
  EXPECT_EQ(WriteIndented(json(5)), "5");
}

// The writer's settings: numbers as the reference library writes them keep a whole double a
// double when the file is read back; an ordered value keeps its order; a value that starts at a
// deeper level indents what it holds from there.
TEST(JsonWriter, SettingsForFilesAndNestedValues) {
  struct Case {
    const char* name;
    TextWriter::Options options;
    // Must be ordered_json: plain json would sort z and a before the writer saw them, and the
    // insertion-order case could not hold.
    nlohmann::ordered_json value;
    std::string text;
  };
  // In the last case the value starts at level 1 with 4 spaces per level: members stand at (1 + 1)
  // * 4 = 8 spaces, array elements at 12 and the closing brace at 4. The opening brace gets no
  // indent, because it continues a line the caller has begun. In the number cases the integer 3
  // stays 3 under both settings, while the double 1.0 keeps its .0 under kReference.
  const std::vector<Case> cases = {
      {"shortest numbers", {}, nlohmann::ordered_json::array({1.0, 0.5, 1e-7, 3}), "[1,0.5,1e-7,3]"},
      {"reference numbers",
       {.numbers = Numbers::kReference},
       nlohmann::ordered_json::array({1.0, 0.5, 1e-7, 3}),
       "[1.0,0.5,1e-07,3]"},
      {"insertion order kept", {}, nlohmann::ordered_json::parse(R"({"z":1,"a":2})"), R"({"z":1,"a":2})"},
      {"minimal escapes", {.escapes = Escapes::kMinimal}, nlohmann::ordered_json("<&\\>"), R"("<&\\>")"},
      {"starts one level down",
       {.indent = 4, .level = 1},
       nlohmann::ordered_json::parse(R"({"a":[1]})"),
       "{\n        \"a\": [\n            1\n        ]\n    }"},
  };
  for (const auto& c : cases) {
    std::string out;
    TextWriter writer(out, c.options);
    // The text is compared while the writer is still alive, so Write must have delivered
    // everything by the time it returns.
    Write(writer, c.value);
    EXPECT_EQ(out, c.text) << c.name;
  }
}

// Covers the smallest subnormal, the smallest normal and the largest double, and a value just
// under the 1e-6 limit. The comparison is exact, since one lost digit would give a neighbouring
// double, and strtod keeps the check independent of this library's own parser.
TEST(JsonWriter, DoublesReadBackToTheSameValue) {
  const std::vector<double> values = {
      5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 123.456, 1.0 / 3, 4.35, 100, 1e20, 1e-6 * 0.999};
  for (const double v : values) {
    const std::string text = WriteCompact(json(v));
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
}

TEST(JsonParse, ReportsErrorsAsValues) {
  struct Case {
    std::string text;
    std::string errorPart;  // empty: must succeed
  };
  // Blank text and a document that breaks off have different messages. The row of brackets is one
  // deeper than kMaxDepth allows, and brackets inside a string must still parse.
  const std::vector<Case> cases = {
      {"", "unexpected end of JSON input"},
      {"  \n", "unexpected end of JSON input"},
      {"{\"a\":", "unexpected end of input"},
      {"[1,]", "syntax error"},
      {"{} x", "syntax error"},
      {std::string(kMaxDepth + 1, '['), "exceeded max depth"},
      {"\"[[[[\" ", ""},
      {" {\"a\": [1, 2.5, \"x\"]} ", ""},
  };
  for (const auto& c : cases) {
    const auto parsed = Parse(c.text);
    if (c.errorPart.empty()) {
      EXPECT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error().Text();
    } else {
      // A failed assertion ends the test here, before error() is read from a result that has none.
      // The printed text is cut to 20 bytes because the row of brackets is long.
      ASSERT_FALSE(parsed.has_value()) << c.text.substr(0, 20);
      EXPECT_THAT(parsed.error().Text(), ::testing::HasSubstr(c.errorPart));
      // The exceptions of nlohmann::json begin with a tag such as [json.exception; it must not
      // reach the message.
      EXPECT_THAT(parsed.error().Text(), ::testing::Not(::testing::StartsWith("[json")));
    }
  }
}

TEST(JsonParse, KeepsLargeIntegersExact) {
  // The numbers are 2^53 + 1, the smallest signed and the largest unsigned 64-bit integer. Held as
  // a double, the first would turn into 9007199254740992.
  const auto parsed = Parse("[9007199254740993, -9223372036854775808, 18446744073709551615]");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(WriteCompact(*parsed), "[9007199254740993,-9223372036854775808,18446744073709551615]");
}

}  // namespace
}  // namespace vexa::platform::json
