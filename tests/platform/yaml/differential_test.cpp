// Our emitter against the libyaml-based writer it replaces: the same bytes for every value, and
// the same failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libyaml_writer.h"
#include "platform/json/document.h"
#include "platform/yaml/yaml.h"
#include "support/tree_values.h"

namespace vexa::platform::yaml {
namespace {

using nlohmann::json;
using Value = platform::json::Value;

// Both writers on one value: equal text, or both failing.
void expectSameAsLibyaml(Value value, const std::string& label) {
  const auto ours = Write(value);
  const auto theirs = testing::WriteWithLibyaml(value);
  // Success is compared first, so that the branch below can test one result and read both. The
  // assertion returns from this helper only: a caller that loops goes on with its next value
  // unless it checks for failures itself.
  ASSERT_EQ(ours.has_value(), theirs.has_value()) << label << "\nours: " << (ours ? *ours : ours.error().message)
                                                  << "\nlibyaml: " << (theirs ? *theirs : theirs.error().message);
  if (ours) {
    EXPECT_EQ(*ours, *theirs) << label;
  } else {
    // The wording of the error must match as well, not only the fact that both writers fail.
    EXPECT_EQ(ours.error().message, theirs.error().message) << label;
  }
}

void expectSameAsLibyaml(const json& value, const std::string& label) {
  // The arena lives until the comparison is over, so whatever ValueOf places in it is still there
  // while both writers read the tree.
  platform::json::Arena arena;
  expectSameAsLibyaml(vexa::testing::ValueOf(value, arena), label);
}

// The places a text can take in a document: as a whole, as values and keys at several depths,
// beside sequences and mappings.
std::vector<json> placesOf(const std::string& text) {
  // nlohmann/json turns a braced list of pairs that start with a string into an object, so
  // json{{text, 1}} is a mapping with the text as its key. The sequences are spelled json::array
  // so that a pair of strings cannot be taken for a member.
  return {
      json(text),
      json{{"k", text}},
      json::array({text, "next"}),
      json::array({json::array({text})}),
      json{{"outer", json::array({json{{"inner", text}, {"z", 1}}})}},
      json{{text, 1}},
      json{{text, json::array({1, 2})}},
      json{{text, json{{"x", text}}}},
      json{{"k", json{{text, json::array({json::array({text})})}}}},
      json::array({json{{text, json::object()}, {"~", json::array()}}}),
  };
}

std::string describe(const std::string& text) {
  // By default dump throws on invalid UTF-8. The replace handler puts U+FFFD there instead, so a
  // label can also be built for texts such as "\xFF".
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// One text makes ten comparisons, as whole document, value, item and key, because the style that
// suits a text can depend on where it stands.
void expectSameInEveryPlace(const std::string& text) {
  for (const json& place : placesOf(text)) {
    expectSameAsLibyaml(place, describe(text) + " in " + place.dump(-1, ' ', false, json::error_handler_t::replace));
  }
}

// ---- strings ---------------------------------------------------------------------------------

std::vector<std::string> indicatorTexts() {
  std::vector<std::string> texts;
  for (const char c : std::string("-?:,[]{}#&*!|>'\"%@`~=<.\\/;")) {
    const std::string s(1, c);
    // What an indicator means depends on its neighbours: ":" counts before a blank, "#" after one,
    // and others only at the start. So each character is tried first, last, inside, and with
    // blanks or a tab beside it. Tripling turns "-" and "." into the document markers "---" and
    // "...".
    for (const std::string& t : {s, s + "x", s + " x", "x" + s, "x" + s + "y", "x " + s, "x " + s + "y", "x" + s + " y",
                                 "x " + s + " y", s + s + s, s + s + s + " x", s + "\tx", "x" + s + "\ty"}) {
      texts.push_back(t);
    }
  }
  return texts;
}

std::vector<std::string> breakTexts() {
  std::vector<std::string> texts;
  // These are the line breaks of YAML 1.1: LF, CR, CR LF, and U+0085, U+2028 and U+2029 in UTF-8.
  for (const std::string brk : {"\n", "\r", "\r\n", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    // Texts ending in no break, one break or several are all present, since a block scalar needs a
    // different chomping indicator for each. Blanks at the start or beside a break test when a
    // block scalar is still possible. The last shape puts LF after each break, so that "\r" there
    // becomes CR LF.
    for (const std::string& t : {brk,
                                 brk + brk,
                                 "x" + brk,
                                 brk + "x",
                                 "x" + brk + "y",
                                 "x" + brk + brk,
                                 "x" + brk + brk + brk,
                                 brk + brk + "x",
                                 "x" + brk + brk + "y",
                                 " x" + brk + "y",
                                 "x " + brk + "y",
                                 "x" + brk + " y",
                                 "x" + brk + "y ",
                                 "  x" + brk,
                                 "x:" + brk + "y",
                                 "- x" + brk + "y",
                                 "x" + brk + "\ty",
                                 "x\t" + brk + "y",
                                 "\xC3\xBC" + brk + "y",
                                 "12" + brk,
                                 "true" + brk + "false",
                                 "x" + brk + "\n" + "y"}) {
      texts.push_back(t);
    }
  }
  return texts;
}

std::vector<std::string> characterTexts() {
  // Texts with a NUL are given their length, 10 for "nul\0inside", or they would end at it.
  // "\xC3\xBC" and "ber" are separate literals because a hex escape takes in every hex digit that
  // follows, here "b" and "e".
  std::vector<std::string> texts = {
      "",
      " ",
      "  ",
      " x",
      "x ",
      "x  y",
      "\t",
      "\tx",
      "x\t",
      "it's",
      "'quoted'",
      "\"double\"",
      "a \"b\" c",
      "back\\slash",
      "\\",
      "\\n",
      "x\x7Fy",
      std::string("nul\0inside", 10),
      std::string("\0", 1),
      "\xC3\xBC"
      "ber",
      "\xC2\x80",
      "\xC2\x9F",
      "\xC2\xA0",
      "x\xC2\xA0y",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBFx",
      "x\xEF\xBB\xBF",
      "\xEF\xBF\xBE",
      "\xEF\xBF\xBF",
      "\xEF\xBF\xBD",
      "\xEE\x80\x80",
      "\xED\x9F\xBF",
      "\xED\xA0\x80",  // a lone surrogate: let through, escaped
      "\xF0\x9F\x98\x80",
      "smile \xF0\x9F\x98\x80 here",
      "\xE4\xB8\xAD\xE6\x96\x87",
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
      "---",
      "--- x",
      "...",
      "... x",
      "----",
      "x---",
      "#",
      "x#y",
      "x #y",
      "x# y",
      "a: b",
      "a:b",
      "a:",
      "http://example.test/a?b=c#d",
      "? x",
      "?x",
      "-1",
      "- 1",
      "-",
      "--",
      "- ",
      "!important",
      "&anchor",
      "*alias",
      "%percent",
      "@at",
      "`tick",
      "|pipe",
      ">gt",
      "[a]",
      "{a}",
      "a, b",
      "a,b",
      "a[0]",
      "a{0}",
      "a]",
      "a}",
      "a?",
      "a ? b",
      "a - b",
      "a -b",
  };
  // Control characters from 0x01 to 0x1F, alone and between letters. The loop leaves out 0x00,
  // which the list above covers with explicit lengths.
  for (char c = 1; c < 0x20; ++c) {
    texts.push_back(std::string(1, c));
    texts.push_back("a" + std::string(1, c) + "b");
  }
  return texts;
}

std::vector<std::string> typeLookalikes() {
  // Texts that YAML 1.1 reads as booleans, nulls, numbers, base 60 or dates stand beside near
  // misses, such as "0b101" and "0b2" or "0x1F" and "0xG". A string that would be read as another
  // type has to be quoted to stay a string. The list serves both the emitter test and the check of
  // ResolvesToNonString.
  return {"true",
          "True",
          "TRUE",
          "tRue",
          "false",
          "yes",
          "Yes",
          "no",
          "on",
          "Off",
          "y",
          "n",
          "Y",
          "N",
          "null",
          "Null",
          "NULL",
          "nULL",
          "~",
          "~~",
          "<<",
          "<",
          "0",
          "00",
          "007",
          "08",
          "0o7",
          "0b101",
          "0b",
          "0b2",
          "0x",
          "0x1F",
          "0xG",
          "+12",
          "-0",
          "1_000",
          "1__",
          "_1",
          "1:20",
          "1:60",
          "1:5:9",
          "-1:20:30",
          "1:20.5",
          "1:2a",
          "1.5",
          "1.",
          ".5",
          ".",
          "..",
          "-.5",
          "+.5e3",
          "1e5",
          "1E-5",
          "1e",
          "1e+",
          "e5",
          "1.5.5",
          "1.2.3",
          ".inf",
          "-.Inf",
          "+.INF",
          ".nan",
          "-.nan",
          ".NaN",
          "NaN",
          "Infinity",
          "2021-03-04",
          "2021-3-4",
          "2021-03-04T",
          "20210-03-04",
          "2001-12-14t21:59:43.10-05:00",
          "2001-12-14 21:59:43.10 -5",
          "2001-12-14\t21:59:43Z",
          "2001-12-14 21:59:43 Z",
          "2001-12-14T21:59:43.Z",
          "2001-12-14T21:59:43+1:00",
          "2001-12-14T21:59:43 ",
          "2001-12-14 21:59",
          "1.0.0-beta",
          "12 34",
          " 12",
          "12 ",
          "0.1.2",
          "v1",
          "1e300",
          "-0.0",
          "=",
          "==",
          "0o17",
          "-0o17",
          "0o_",
          "0o8",
          "+_",
          "-__",
          "+_5",
          "_5",
          "._",
          "._5",
          "-._1",
          "._e5",
          "._1e-5"};
}

// Words of one length up to past two fold points, with single and double blanks between them,
// behind prefixes that choose each quoting style.
std::vector<std::string> foldTexts() {
  std::vector<std::string> texts;
  for (const std::string prefix : {"", "'", "\t", ": ", "\xC3\xBC", "12 "}) {
    for (std::size_t word = 1; word <= 13; ++word) {
      for (const std::string gap : {" ", "  ", " \t"}) {
        std::string text = prefix;
        // The letter changes from word to word, so a word that is lost or folded at the wrong
        // place shows in the output.
        char letter = 'a';
        // The loop stops after a gap, at 190 bytes or just past them. With no prefix, one-letter
        // words and single blanks that is 95 words and 190 bytes, and the second text pushed below
        // is the same without its last blank, 189 bytes.
        while (text.size() < 190) {
          text += std::string(word, letter);
          text += gap;
          letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
        }
        texts.push_back(text);
        texts.push_back(text.substr(0, text.size() - gap.size()));  // ending in a word
      }
    }
    // One long word, then blanks right where the column passes the width.
    for (std::size_t head = 74; head <= 84; ++head) {
      texts.push_back(prefix + std::string(head, 'w') + " tail");
      texts.push_back(prefix + std::string(head, 'w') + "  tail");
      texts.push_back(prefix + std::string(head, 'w') + " ");
      texts.push_back(prefix + std::string(head, 'w') + " x y z");
    }
  }
  texts.push_back(std::string(300, 'x'));
  // libyaml writes a key in the short "key:" form only up to 128 bytes. The lengths 128 and 129
  // lie on either side of that limit when placesOf uses them as keys.
  texts.push_back(std::string(129, 'k'));
  texts.push_back(std::string(128, 'k'));
  return texts;
}

TEST(YamlEmitter, WritesIndicatorsAsLibyamlDoes) {
  // Nothing stops this loop at the first difference, so one run shows each text on which the
  // writers part.
  for (const std::string& text : indicatorTexts()) expectSameInEveryPlace(text);
}

TEST(YamlEmitter, WritesLineBreaksAsLibyamlDoes) {
  for (const std::string& text : breakTexts()) expectSameInEveryPlace(text);
}

TEST(YamlEmitter, WritesSpecialCharactersAsLibyamlDoes) {
  for (const std::string& text : characterTexts()) expectSameInEveryPlace(text);
}

TEST(YamlEmitter, QuotesTypeLookalikesAsLibyamlDoes) {
  for (const std::string& text : typeLookalikes()) expectSameInEveryPlace(text);
}

TEST(YamlEmitter, FoldsLongTextsAsLibyamlDoes) {
  for (const std::string& text : foldTexts()) expectSameInEveryPlace(text);
}

TEST(YamlEmitter, RejectsTextThatIsNotUtf8LikeLibyaml) {
  const std::vector<std::string> texts = {
      "\xFF",      "a\xC3", "\xC0\x80", "\xE0\x80\x80", "\xF0\x80\x80\x80", "\x80", "\xC3\x28", "\xF8\x88\x80\x80\x80",
      "ok\xE2\x82"};
  for (const std::string& text : texts) {
    expectSameInEveryPlace(text);
    platform::json::Arena arena;
    // The comparison above would also pass if both writers changed their message together, so the
    // exact wording is fixed here. The bad text follows a valid member, and the result must still
    // be an error and not the part written so far.
    const auto out = Write(vexa::testing::ValueOf(json{{"fine", "x"}, {"k", text}}, arena));
    ASSERT_FALSE(out.has_value()) << describe(text);
    EXPECT_EQ(out.error().message, "yaml: invalid UTF-8 or out of memory");
  }
  // Past U+10FFFF is still well formed in libyaml's sense.
  expectSameInEveryPlace("\xF4\x90\x80\x80");
}

// ---- structure ---------------------------------------------------------------------------------

TEST(YamlEmitter, NestsCollectionsAsLibyamlDoes) {
  // Empty collections take the flow forms "[]" and "{}" while filled ones are written in block
  // form, so they are mixed here as first, last and only child. The "keep" rows put a text with
  // two trailing breaks before another member: those breaks belong to the text and must not run
  // into what follows. Keys with a line break cannot use the short key form.
  const char* documents[] = {
      "[]",
      "{}",
      "[[]]",
      "[{}]",
      "[[],{}]",
      "[[[]]]",
      "[[[1]]]",
      "[[1,2],[3,[4,[5]]]]",
      R"({"a":[]})",
      R"({"a":{}})",
      R"({"a":[[]]})",
      R"({"a":[{}]})",
      R"({"a":[[1,[]],{}]})",
      R"({"":[],"a":{},"b":[{}],"c":[[],[{}]]})",
      R"([{"a":[{"b":[{"c":[]}]}]}])",
      R"([{"a":1,"b":[1,{"c":{}}]},[{"d":[]}]])",
      R"({"k":[{"b":"x","a":1}],"e":{}})",
      R"({"a":{"b":{"c":{"d":[1,{"e":[[],[2]]}]}}}})",
      R"([null,true,false,{"n":null},[null]])",
      R"({"lit":"a\nb","after":[1],"more":{"x":"c\n"}})",
      R"({"keep":"a\n\n","then":"x"})",
      R"({"keep":"a\n\n","then":"b\n"})",
      R"(["\n\n","x"])",
      R"({"a\nb":[1,2],"c":{"d\ne":{}}})",
      R"({"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk":[[1],{"x":[]}]})",
      R"([[{"a":[[{"b":"c"}]]}]])",
  };
  for (const char* text : documents) {
    auto doc = platform::json::ParseDocument(text);
    ASSERT_TRUE(doc.has_value()) << text;
    expectSameAsLibyaml(doc->root(), text);
  }
}

TEST(YamlEmitter, WritesDeepNestingAsLibyamlDoes) {
  // 512 levels, the most the parser accepts, of each kind of collection and of both in turn.
  for (const char* shape : {"[", "{\"k\":", "alternate"}) {
    std::string text;
    // In the alternating shape even levels are sequences and odd ones mappings, so level 0 opens
    // with "[" and level 511 with "{".
    for (int level = 0; level < 512; ++level) {
      const bool array = std::string(shape) == "[" || (std::string(shape) == "alternate" && level % 2 == 0);
      text += array ? "[" : "{\"k\":";
    }
    text += "\"leaf\"";
    // Closing runs from the innermost level outwards, with the same choice per level as above, or
    // the brackets would not match.
    for (int level = 511; level >= 0; --level) {
      const bool array = std::string(shape) == "[" || (std::string(shape) == "alternate" && level % 2 == 0);
      text += array ? "]" : "}";
    }
    auto doc = platform::json::ParseDocument(text);
    ASSERT_TRUE(doc.has_value()) << shape;
    expectSameAsLibyaml(doc->root(), shape);
  }
}

TEST(YamlEmitter, WritesFarDeeperThanTheCallStackAllows) {
  // No recursion per level: a hundred thousand nested sequences are one line of "- ".
  platform::json::Arena arena;
  // The parser stops at 512 levels, so this tree is built by hand and the result is compared with
  // a text made here, not with libyaml.
  constexpr int kDepth = 100000;
  Value value = Value::String("leaf");
  // The tree grows from the inside out: each round puts the value so far into a new sequence of
  // one item. After the loop the value is the outermost sequence, and the arena has to outlive it.
  for (int level = 0; level < kDepth; ++level) {
    auto slot = arena.NewValues(1);
    slot[0] = value;
    value = Value::Array(slot);
  }
  // An only item stays on the line of its parent, so each level adds just "- ". The whole text is
  // 100000 times two bytes, then "leaf" and the line end: 200005 bytes.
  std::string expected;
  for (int level = 0; level < kDepth; ++level) expected += "- ";
  expected += "leaf\n";
  const auto out = Write(value);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, expected);
}

TEST(YamlEmitter, WritesNumbersAsLibyamlDoes) {
  // The integers include both ends of the signed range and 2^63, the first value that only the
  // unsigned type holds. Among the doubles, 5e-324 is the smallest above zero, and
  // 9007199254740993 is 2^53 + 1, which a double cannot hold and rounds to 9007199254740992.
  const std::vector<Value> numbers = {
      Value::Int(0),
      Value::Int(-1),
      Value::Int(std::numeric_limits<std::int64_t>::min()),
      Value::Int(std::numeric_limits<std::int64_t>::max()),
      Value::Uint(std::uint64_t{1} << 63),
      Value::Uint(std::numeric_limits<std::uint64_t>::max()),
      Value::Double(0.0),
      Value::Double(-0.0),
      Value::Double(0.5),
      Value::Double(-2.5),
      Value::Double(1e300),
      Value::Double(-1e300),
      Value::Double(1e-300),
      Value::Double(5e-324),
      Value::Double(1e21),
      Value::Double(1e20),
      Value::Double(123456.5),
      Value::Double(1234567.5),
      Value::Double(0.1),
      Value::Double(1.0 / 3.0),
      Value::Double(0.00001),
      Value::Double(9007199254740993.0),
      Value::Double(std::numeric_limits<double>::quiet_NaN()),
      Value::Double(std::numeric_limits<double>::infinity()),
      Value::Double(-std::numeric_limits<double>::infinity()),
  };
  platform::json::Arena arena;
  for (const Value& number : numbers) {
    const std::string label = platform::json::WriteCompact(number);
    expectSameAsLibyaml(number, label);
    // The vector is a temporary and gone after this statement. The list can be used on the next
    // line only because its items now lie in the arena.
    const Value list = arena.CopyArray(std::vector<Value>{number, number});
    expectSameAsLibyaml(list, "[" + label + "]");
    platform::json::Member member{"n", number};
    expectSameAsLibyaml(arena.CopyObject(std::span<const platform::json::Member>(&member, 1)), "{n: " + label + "}");
  }
}

TEST(YamlEmitter, SortsKeysAsLibyamlWriterDid) {
  // nlohmann/json keeps keys in byte order, with "a10" before "a9" and "10" before "9". Natural
  // order takes a run of digits as one number and turns both pairs round. The test names no order
  // itself; it asks only that both writers agree.
  expectSameAsLibyaml(json{{"a10", 1}, {"a9", 2}, {"B", 3}, {"a", 4}, {"", 5}, {"10", 6}, {"9", 7}, {"_x", 8}},
                      "natural order");
}

// Mappings of one shape are ordered alike, and a shape is told apart from every other: many
// shapes in turn (more than a writer could remember at once), each met again, and one shape
// with more members than any remembered one.
TEST(YamlEmitter, MappingsOfManyShapesInTurnKeepTheirOwnKeyOrder) {
  json list = json::array();
  json wide = json::object();
  for (int i = 0; i < 40; ++i) wide["k" + std::to_string(i)] = i;
  for (int round = 0; round < 2; ++round) {
    for (int shape = 0; shape < 100; ++shape) {
      list.push_back(json{{"a" + std::to_string(shape), 1}, {"a9", 2}, {"B", 3}, {"b10", 4}});
      list.push_back(json{{"x" + std::to_string(shape % 7), 5}, {std::to_string(shape), 6}});
    }
    list.push_back(wide);
  }
  expectSameAsLibyaml(list, "many shapes");
}

// The same texts, at the same places in memory, met again and again as values and as keys, in
// every style: each is written as it was the first time, and texts of the same length elsewhere
// are not taken for them.
TEST(YamlEmitter, TextsMetAgainAreWrittenAsTheFirstTime) {
  platform::json::Arena arena;
  std::vector<Value> texts;
  for (const char* text : {"yes", "plain", "two words", "multi\nline", "", "  padded", "# not a comment", "12", "null",
                           "ab", "cd", "x: y"}) {
    texts.push_back(Value::String(arena.CopyString(text)));
  }
  std::vector<Value> items;
  for (int round = 0; round < 3; ++round) {
    for (const Value& text : texts) {
      items.push_back(text);
      std::vector<platform::json::Member> members;
      for (const Value& key : texts) members.push_back({key.AsString(), text});
      items.push_back(arena.CopyObject(members));
    }
  }
  expectSameAsLibyaml(arena.CopyArray(items), "texts met again");
}

// ---- random values -----------------------------------------------------------------------------

// Texts built from pieces that each touch a rule: blanks, breaks, indicators, quotes, escapes,
// non-ASCII, digits and long words.
std::string randomText(std::mt19937& random) {
  static const std::vector<std::string> pieces = {"a",
                                                  "word",
                                                  " ",
                                                  "  ",
                                                  "\n",
                                                  "\n\n",
                                                  "\r",
                                                  "\t",
                                                  ":",
                                                  ": ",
                                                  "#",
                                                  " #",
                                                  "-",
                                                  "- ",
                                                  "?",
                                                  ",",
                                                  "[",
                                                  "}",
                                                  "'",
                                                  "\"",
                                                  "\\",
                                                  "!",
                                                  "&",
                                                  "*",
                                                  "%",
                                                  "@",
                                                  "`",
                                                  "|",
                                                  ">",
                                                  "~",
                                                  "0",
                                                  "12",
                                                  ".",
                                                  "e5",
                                                  "\xC3\xBC",
                                                  "\xC2\x85",
                                                  "\xE2\x80\xA8",
                                                  "\xEF\xBB\xBF",
                                                  "\xF0\x9F\x98\x80",
                                                  "\x01",
                                                  "\x7F",
                                                  "true",
                                                  "null",
                                                  "2001-12-14",
                                                  std::string(40, 'l'),
                                                  "---",
                                                  "...",
                                                  std::string(1, '\0')};
  // Up to twelve pieces are joined, and none at all gives the empty text. Each non-ASCII piece is
  // a complete character, so the joined text is valid UTF-8 and the comparison reaches the output
  // and not merely a shared error.
  std::uniform_int_distribution<std::size_t> count(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string text;
  for (std::size_t n = count(random); n > 0; --n) text += pieces[pick(random)];
  return text;
}

json randomValue(std::mt19937& random, int depth) {
  // From depth 4 on only the scalar kinds 0 to 5 can be drawn, which ends the recursion after at
  // most four nested collections. Above that, kinds 7 and 8 both fall to the default branch, so
  // mappings are twice as likely as sequences.
  std::uniform_int_distribution<int> kind(0, depth >= 4 ? 5 : 8);
  switch (kind(random)) {
    case 0:
      return nullptr;
    case 1:
      return random() % 2 == 0;
    case 2:
      // The generator yields 32 unsigned bits. Widening them before the subtraction gives the
      // range from -2147483648 to 2147483647 without wrapping.
      return static_cast<std::int64_t>(random()) - (std::int64_t{1} << 31);
    case 3:
      // Scaling by powers of two from -60 to 59 yields very small and very large doubles as well
      // as whole ones.
      return std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 120) - 60);
    case 4:
    case 5:
      return randomText(random);
    case 6: {
      json list = json::array();
      for (auto n = random() % 4; n > 0; --n) list.push_back(randomValue(random, depth + 1));
      return list;
    }
    default: {
      json object = json::object();
      // Up to three members are set. Two equal random keys leave one member, as the later value
      // replaces the earlier.
      for (auto n = random() % 4; n > 0; --n) object[randomText(random)] = randomValue(random, depth + 1);
      return object;
    }
  }
}

TEST(YamlEmitter, WritesRandomValuesAsLibyamlDoes) {
  // The fixed seed repeats the same values from run to run in one build. Another standard library
  // may draw others, since the results of uniform_int_distribution are not laid down.
  std::mt19937 random(20240613);
  for (int n = 0; n < 3000; ++n) {
    const json value = randomValue(random, 0);
    expectSameAsLibyaml(
        value, "random value " + std::to_string(n) + ": " + value.dump(-1, ' ', false, json::error_handler_t::replace));
    // The assertions sit in a helper and cannot end this loop, so the failure state is asked for
    // here. The leading "::" is needed to reach GoogleTest, as plain "testing" here names the
    // namespace of the libyaml reference functions.
    if (::testing::Test::HasFailure()) return;  // one case tells enough
  }
}

// ---- plain texts that read as other types ----------------------------------------------------------

TEST(YamlTypeCheck, AnswersAsTheRegularExpressionsDo) {
  for (const std::string& text : typeLookalikes()) {
    EXPECT_EQ(ResolvesToNonString(text), testing::ResolvesToNonStringByRegex(text)) << describe(text);
  }
  // Random texts near the number and date forms: a form assembled from random parts, often
  // with one character changed, inserted or dropped, over the characters those forms use.
  static const std::string alphabet = "0123456789+-._:eExXbBoOaAcCdDfFiInNtTZ \t";
  std::mt19937 random(7);
  // Both bounds are included: digits(1, 3) gives one to three digits, and digits(0, 3) may give
  // none, as in "1." or a bare exponent.
  const auto digits = [&](std::size_t least, std::size_t most) {
    std::string out;
    for (std::size_t k = least + random() % (most - least + 1); k > 0; --k)
      out += static_cast<char>('0' + random() % 10);
    return out;
  };
  // The part is built before the coin is thrown, so the generator moves on by the same draws
  // whether the part is kept or dropped.
  const auto maybe = [&](const std::string& part) { return random() % 2 == 0 ? part : std::string(); };
  // A third of the draws give "-". Half of the remaining two thirds give "+", so minus, plus and
  // no sign are equally likely.
  const auto sign = [&]() { return std::string(random() % 3 == 0 ? "-" : random() % 2 == 0 ? "+" : ""); };
  const auto form = [&]() -> std::string {
    // The branches make integers with underscores, prefixed integers, base 60, decimals,
    // infinities and NaN, dates, and full timestamps. Some ranges overshoot on purpose of the
    // form: a date may get a day of three digits, and "0b" may be followed by digits such as 7, so
    // misses arise even before a character is changed.
    switch (random() % 7) {
      case 0:
        return sign() + maybe("_") + digits(1, 6) + maybe("_" + digits(1, 3));
      case 1:
        return sign() + (random() % 3 == 0 ? "0x" : random() % 2 == 0 ? "0b" : "0o") + digits(1, 4);
      case 2:
        return sign() + digits(1, 3) + ":" + digits(1, 2) + maybe(":" + digits(1, 2)) + maybe("." + digits(0, 3));
      case 3:
        return sign() + maybe(digits(1, 3)) + "." + maybe("_") + digits(0, 3) + maybe("e" + sign() + digits(0, 3));
      case 4:
        return sign() + "." + (random() % 2 == 0 ? "inf" : random() % 2 == 0 ? "NaN" : "Inf");
      case 5:
        return digits(4, 4) + "-" + digits(1, 2) + "-" + digits(1, 3);
      default:
        return digits(4, 4) + "-" + digits(1, 2) + "-" + digits(1, 2) + (random() % 2 == 0 ? "T" : " \t") +
               digits(1, 2) + ":" + digits(2, 2) + ":" + digits(2, 3) + maybe("." + digits(0, 3)) + maybe(" ") +
               maybe(random() % 2 == 0 ? "Z" : sign() + digits(1, 2) + maybe(":" + digits(1, 2)));
    }
  };
  int nonStrings = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string text = form();
    // Half of the texts get one edit. The test for emptiness keeps the remainder below from
    // dividing by zero.
    if (random() % 2 == 0 && !text.empty()) {
      const std::size_t at = random() % text.size();
      const char c = alphabet[random() % alphabet.size()];
      // A replacement may draw the character already there and change nothing. An insertion goes
      // before an existing character, so it does not lengthen the text at its end. Erasing from a
      // lone "." leaves the empty text, which is then checked too.
      switch (random() % 3) {
        case 0:
          text[at] = c;
          break;
        case 1:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
          break;
        default:
          text.erase(at, 1);
      }
    }
    const bool expected = testing::ResolvesToNonStringByRegex(text);
    nonStrings += expected;
    ASSERT_EQ(ResolvesToNonString(text), expected) << describe(text);
  }
  // More than a quarter of the 20000 texts must be non-strings, or a function that mostly answers
  // false would hardly be tested.
  EXPECT_GT(nonStrings, 5000);  // the sample reaches the forms, not only their misses
}

// ---- writing in pieces ---------------------------------------------------------------------------

TEST(YamlEmitter, HandsALargeDocumentOverInPieces) {
  json list = json::array();
  for (int i = 0; i < 40000; ++i) {
    list.push_back(json{{"coveredText", "diabetes mellitus type " + std::to_string(i % 3)}, {"begin", i}});
  }
  platform::json::Arena arena;
  const Value value = vexa::testing::ValueOf(json{{"concepts", list}}, arena);
  const auto whole = Write(value);
  ASSERT_TRUE(whole.has_value());
  // The pieces checked below hold at least 1 MiB each, so a document above 2 MiB is sure to test
  // more than the final remainder.
  ASSERT_GT(whole->size(), std::size_t{2} << 20);

  std::vector<std::string> pieces;
  const auto streamed = WriteTo(value, [&](std::string_view piece) {
    // The view owns no bytes, so each piece is copied while the call lasts and the test does not
    // depend on the writer keeping its buffer.
    pieces.emplace_back(piece);
    return true;
  });
  ASSERT_TRUE(streamed.has_value()) << streamed.error().message;
  ASSERT_GE(pieces.size(), 2u);
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The last piece carries whatever remains and may be shorter than 1 MiB, but it must not be
    // empty either.
    if (i + 1 < pieces.size()) {
      EXPECT_GE(pieces[i].size(), std::size_t{1} << 20) << "piece " << i;
    }
    EXPECT_FALSE(pieces[i].empty()) << "piece " << i;
    joined += pieces[i];
  }
  EXPECT_EQ(joined, *whole);
}

TEST(YamlEmitter, ReportsFailuresOfWritingInPieces) {
  platform::json::Arena arena;
  // A refused piece stops the writing.
  int calls = 0;
  // Returning false refuses the piece. The writer must turn that into an error and must not call
  // again, neither to retry nor to flush the rest.
  const auto refused = WriteTo(vexa::testing::ValueOf(json{{"a", 1}}, arena), [&](std::string_view) {
    ++calls;
    return false;
  });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "yaml: write error");
  EXPECT_EQ(calls, 1);

  // Text that is not UTF-8 fails before anything is handed over, wherever it sits.
  json big = json::array();
  // The list alone comes to nearly 2 MB of output, more than one full piece. A writer that checked
  // the text only as it went along would have handed over a piece before it reached the bad byte.
  for (int i = 0; i < 100000; ++i) big.push_back("filler text " + std::to_string(i));
  // The bad byte stands once in a value and once in a key, since both kinds of text have to be
  // checked beforehand.
  for (const json& bad : {json{{"list", big}, {"zz", "\xFF"}}, json{{"list", big}, {"\xFF", 1}}}) {
    // The counter is shared with the refused write above and with the other case, so it starts
    // again from zero each time.
    calls = 0;
    const auto failed = WriteTo(vexa::testing::ValueOf(bad, arena), [&](std::string_view) {
      ++calls;
      return true;
    });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "yaml: invalid UTF-8 or out of memory");
    EXPECT_EQ(calls, 0);
  }
}

}  // namespace
}  // namespace vexa::platform::yaml
