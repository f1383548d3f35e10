// What the compliance suite does not reach: hostile input, error kinds and texts, results that
// refer to the document, number text.
#include <array>
#include <expected>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/jmespath/jmespath.h"
#include "platform/jmespath/search_tree.h"
#include "platform/json/document.h"
#include "support/tree_values.h"

namespace vexa::platform::jmespath {
namespace {

using nlohmann::json;
using Kind = JmesError::Kind;

// Runs both steps and passes on the error of whichever fails first, so a caller that needs to know
// which step failed has to call Compile and SearchTree itself.
std::expected<json, JmesError> Search(std::string_view text, const json& tree) {
  auto compiled = Expression::Compile(text);
  if (!compiled) return std::unexpected(compiled.error());
  return SearchTree(*compiled, tree);
}

// `depth` arrays, each holding the next, around `innermost`.
platform::json::Value NestedArrays(int depth, platform::json::Value innermost, platform::json::Arena& arena) {
  platform::json::Value value = innermost;
  for (int i = 0; i < depth; ++i) {
    // Each level's single element is stored in the arena, so the arena must outlive the returned
    // value. Working outwards in a loop keeps the builder itself from recursing: depth 2 around 1
    // gives [[1]], and depth 0 returns the innermost value unchanged.
    std::span<platform::json::Value> slot = arena.NewValues(1);
    slot[0] = value;
    value = platform::json::Value::Array(slot);
  }
  return value;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  // Reserving once avoids repeated regrowth for the megabyte-long inputs. The count must not be
  // negative, since the cast would turn it into an enormous size.
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct HostileCase {
  // Used directly as the test name, so it must be unique and made of letters, digits or
  // underscores.
  std::string name;
  std::string expression;
  // Not the same as json(nullptr), which expects the search to succeed with null.
  std::optional<json> result;  // nullopt: a syntax error is expected
};

// Test names show the case's name, not its (possibly megabyte-long) expression.
void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

class HostileExpression : public ::testing::TestWithParam<HostileCase> {};

// Each must end in an error or a result: never a crash, a hang or a stack overflow.
TEST_P(HostileExpression, GivesAnErrorOrAResult) {
  const HostileCase& c = GetParam();
  // Only "a" exists, so "b" is null and counts as false in the chains, while "a" and the document
  // itself count as true.
  json doc = json::parse(R"({"a": [0, 1, 2, 3]})");
  auto outcome = Search(c.expression, doc);
  if (c.result) {
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
    EXPECT_EQ(*outcome, *c.result);
  } else {
    ASSERT_FALSE(outcome.has_value()) << "got " << outcome->dump();
    // Running into a nesting limit is expected to be reported as a syntax error too, not as a kind
    // of its own.
    EXPECT_EQ(outcome.error().kind, Kind::Syntax) << outcome.error().message;
  }
}

// The slices show how oversized numbers are clamped. A huge step takes the first element and then
// leaves the array, giving [0] forwards and [3] backwards. In HugeReversedBounds the start becomes
// the last index, and step -2 visits 3 and then 1. In MixedChains "&&" binds tighter than "||", so
// each stage yields the whole document again and the final a[2] gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileExpression,
    ::testing::Values(
        HostileCase{"TenThousandOpeningBrackets", Repeat("[", 10000), std::nullopt},
        HostileCase{"TenThousandNestedLists", Repeat("[", 10000) + "a" + Repeat("]", 10000), std::nullopt},
        HostileCase{"TenThousandParentheses", Repeat("(", 10000) + "a" + Repeat(")", 10000), std::nullopt},
        HostileCase{"TenThousandNots", Repeat("!", 10000) + "a", std::nullopt},
        HostileCase{"TenThousandExpressionReferences", Repeat("& ", 10000) + "a", std::nullopt},
        HostileCase{"NestedHashes", Repeat("{a:", 10000) + "a" + Repeat("}", 10000), std::nullopt},
        // Flat chains of pipes, "||" and "&&" are no nesting: only their evaluation counts.
        HostileCase{"LongOrChain", "b" + Repeat("||b", 100000) + "||a", json::parse("[0, 1, 2, 3]")},
        HostileCase{"LongAndChain", "a" + Repeat("&&a", 100000) + "&&b", json(nullptr)},
        HostileCase{"LongPipeChain", "@" + Repeat("|@", 100000) + "|a[1]", json(1)},
        HostileCase{"MixedChains", Repeat("@ || b && a | ", 300) + "a[2]", json(2)},
        HostileCase{"TooDeepGroupsOfChains", Repeat("(a | ", 300) + "a" + Repeat(")", 300), std::nullopt},
        HostileCase{"ManyNestedProjections", Repeat("a[*].", 3000) + "a", std::nullopt},
        HostileCase{"DeepLiteral", "`" + Repeat("[", 100000) + Repeat("]", 100000) + "`", std::nullopt},
        HostileCase{"UnclosedLiteral", "`" + Repeat("[", 100000), std::nullopt},
        // Chains of fields and indexes stay flat, so length alone is no reason to refuse them.
        HostileCase{"LongFieldChain", "a" + Repeat(".b", 100000), json(nullptr)},
        HostileCase{"LongIndexChain", "a" + Repeat("[0]", 100000), json(nullptr)},
        HostileCase{"VeryLongIdentifier", Repeat("x", 1000000), json(nullptr)},
        HostileCase{"VeryLongQuotedIdentifier", "\"" + Repeat("y", 1000000) + "\"", json(nullptr)},
        HostileCase{"HugePositiveStep", "a[::9223372036854775807]", json::parse("[0]")},
        HostileCase{"HugeNegativeStep", "a[::-9223372036854775808]", json::parse("[3]")},
        HostileCase{"StepBeyondInt64", "a[::99999999999999999999999999]", json::parse("[0]")},
        HostileCase{"HugeBounds", "a[-99999999999999999999:99999999999999999999]", json::parse("[0, 1, 2, 3]")},
        HostileCase{"HugeReversedBounds", "a[99999999999999999999:-99999999999999999999:-2]", json::parse("[3, 1]")},
        HostileCase{"HugeIndex", "a[99999999999999999999]", json(nullptr)},
        HostileCase{"HugeNegativeIndex", "a[-99999999999999999999]", json(nullptr)}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// Values deeper than any parser makes them: a query must not recurse over them either.
TEST(HostileDocument, DeeplyNestedDocumentsCompareAndBecomeTextWithoutCrashing) {
  // Far more levels than a call stack could be relied on to hold if each level took one call.
  const int depth = 200000;
  platform::json::Arena arena;
  // The empty array at the centre is itself a level, so depth - 1 wrappers around it give exactly
  // `depth` pairs of brackets, as the to_string check below expects.
  const platform::json::Value doc = NestedArrays(depth - 1, platform::json::Value::Array({}), arena);
  // The compiled expression is gone when this returns, but the result remains usable because
  // whatever the search builds goes into the shared arena. A failed search is recorded and gives a
  // default value, so the checks that follow can still run.
  const auto run = [&arena](std::string_view expression, platform::json::Value value) {
    auto compiled = Expression::Compile(expression);
    EXPECT_TRUE(compiled.has_value());
    auto found = compiled->Search(value, arena);
    EXPECT_TRUE(found.has_value()) << found.error().message;
    return found.value_or(platform::json::Value());
  };
  // Both sides are the very same node here; the pair below shares nothing, so its comparison has
  // to reach the bottom.
  EXPECT_TRUE(run("@ == @", doc).AsBool());
  // Two documents that differ only at the bottom.
  std::array<platform::json::Member, 2> members{
      platform::json::Member{"x", NestedArrays(depth, platform::json::Value::Int(1), arena)},
      platform::json::Member{"y", NestedArrays(depth, platform::json::Value::Int(2), arena)}};
  // The members are listed in name order because lookup by name is a binary search.
  const platform::json::Value pair = platform::json::Value::Object(members);
  const platform::json::Value differs = run("x == y", pair);
  // Checks the type first, so that a null result fails the test instead of being read as a
  // boolean.
  EXPECT_TRUE(differs.IsBool() && !differs.AsBool());

  EXPECT_EQ(run("to_string(@)", doc).AsString(), Repeat("[", depth) + Repeat("]", depth));
}

// Each `[@, @]` doubles the result while the expression grows by a few characters only.
TEST(HostileExpansion, ResultsThatMultiplyEndInAnError) {
  json doc = json::parse(R"({"a": [1, 2, 3]})");
  // After 40 steps the result stands for 2^40, about 1.1 trillion, copies of "a", from an
  // expression of 361 characters.
  std::string doubling = "a" + Repeat(" | [@, @]", 40);
  // These cover handing out the whole result, turning it into text, comparing two separately built
  // copies and projecting through every level. The doubling itself is not what fails: the last
  // expectation of this test runs the same prefix with success, since the two halves of each pair
  // are one shared value.
  const std::vector<std::string> expressions = {
      doubling,
      doubling + " | to_string(@)",
      "{x: " + doubling + ", y: " + doubling + "} | x == y",
      doubling + Repeat("[*]", 40),
  };
  for (const std::string& expression : expressions) {
    auto outcome = Search(expression, doc);
    // The cut keeps a failure message readable, as these expressions run to hundreds of
    // characters.
    ASSERT_FALSE(outcome.has_value()) << expression.substr(0, 80);
    EXPECT_EQ(outcome.error().kind, Kind::InvalidValue) << outcome.error().message;
  }
  // Shared parts compare equal without being walked.
  EXPECT_EQ(Search(doubling + " | @[0] == @[1]", doc).value(), json(true));
}

TEST(SyntaxErrors, NameTheColumnAndPointAtIt) {
  auto compiled = Expression::Compile("foo[?bar==]");
  ASSERT_FALSE(compiled.has_value());
  EXPECT_EQ(compiled.error().kind, Kind::Syntax);
  // The position is a zero-based offset while the message counts columns from 1, so offset 10 is
  // reported as column 11. The caret line has 12 spaces: two of indentation and ten for the text
  // before the ']'.
  EXPECT_EQ(compiled.error().position, 10u);
  EXPECT_EQ(compiled.error().message,
            "syntax error at column 11: unexpected ']'\n"
            "  foo[?bar==]\n"
            "            ^");
}

TEST(SyntaxErrors, ColumnsCountCharactersNotBytes) {
  // Each check mark takes three bytes, so the text is 10 bytes but only 6 characters long. The
  // error lies at the end of the input, which makes the position 10, in bytes, and the column 7,
  // in characters.
  auto compiled = Expression::Compile("'\xE2\x9C\x93\xE2\x9C\x93' |");
  ASSERT_FALSE(compiled.has_value());
  EXPECT_EQ(compiled.error().position, 10u);
  EXPECT_NE(compiled.error().message.find("column 7: the expression is incomplete"), std::string::npos)
      << compiled.error().message;
}

TEST(SyntaxErrors, LongExpressionsShowOnlyTheTextAroundTheError) {
  // The 200 repeats of "a." fill offsets 0 to 399, so the stray ']' sits at offset 400, column
  // 401, with plenty of text on both sides to cut.
  std::string expression = Repeat("a.", 200) + "]" + Repeat(".b", 200);
  auto compiled = Expression::Compile(expression);
  ASSERT_FALSE(compiled.has_value());
  const std::string& message = compiled.error().message;
  EXPECT_NE(message.find("column 401"), std::string::npos) << message;
  // The context line is cut on both sides and the caret sits under the ']'.
  std::size_t line = message.find("\n  ...");
  // Must stop the test on failure: npos + 1 wraps to 0, and the searches below would then read the
  // wrong part of the message.
  ASSERT_NE(line, std::string::npos) << message;
  std::size_t caret_line = message.find('\n', line + 1);
  ASSERT_NE(caret_line, std::string::npos);
  // Takes the context line without its newline but with its indentation, so that its indexes match
  // those of the caret line.
  std::string context = message.substr(line + 1, caret_line - line - 1);
  std::string caret = message.substr(caret_line + 1);
  EXPECT_LT(context.size(), 100u);
  EXPECT_EQ(context.substr(context.size() - 3), "...");
  ASSERT_EQ(caret.back(), '^');
  // The caret is the last character of its line, so its index is size() - 1, and the same index in
  // the context line must hold the offending character. This relies on the text around the error
  // being one byte per character.
  EXPECT_EQ(context[caret.size() - 1], ']');
}

struct ErrorCase {
  std::string expression;
  Kind kind;
  // True if Compile must already refuse the expression, false if it must compile and fail only
  // when run.
  bool at_compile_time;
  // Compared in full, so any change of wording in the engine has to be repeated in the table.
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << c.expression;
}

class ErrorKinds : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorKinds, CarryTheKindAndAPlainMessage) {
  const ErrorCase& c = GetParam();
  // The data is shaped for the table: "mixed" gives a number and then a string for k, and the
  // element of "a" is a number, so @.k on it is null.
  json doc = json::parse(R"({"s": "text", "mixed": [{"k": 1}, {"k": "x"}], "a": [1]})");
  auto compiled = Expression::Compile(c.expression);
  std::optional<JmesError> error;
  if (!compiled) {
    error = compiled.error();
  } else {
    auto result = SearchTree(*compiled, doc);
    // Has to stop the test, because `error` would otherwise stay empty and be dereferenced below.
    ASSERT_FALSE(result.has_value()) << "got " << result->dump();
    error = result.error();
  }
  EXPECT_EQ(!compiled.has_value(), c.at_compile_time);
  EXPECT_EQ(error->kind, c.kind) << error->message;
  EXPECT_EQ(error->message, c.message);
}

// Unknown names, argument counts and a literal zero step can be seen in the expression alone, so
// they fail at compile time; argument types depend on the document and fail only when run. No name
// generator is given, so the tests are numbered by position, and inserting a row renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorKinds,
    ::testing::Values(
        ErrorCase{"nope(@)", Kind::UnknownFunction, true, "unknown function nope()"},
        ErrorCase{"length(@, @)", Kind::InvalidArity, true, "length() takes 1 argument, but was given 2"},
        ErrorCase{"merge()", Kind::InvalidArity, true, "merge() takes at least 1 argument, but was given 0"},
        ErrorCase{"a[::0]", Kind::InvalidValue, true, "the step of a slice cannot be 0"},
        ErrorCase{"abs(s)", Kind::InvalidType, false, "abs(): argument 1 must be a number, but was a string"},
        ErrorCase{"sort(mixed)", Kind::InvalidType, false,
                  "sort(): argument 1 must be an array of numbers or an array of strings, but "
                  "was an array with elements of other or mixed types"},
        ErrorCase{"sort_by(mixed, &k)", Kind::InvalidType, false,
                  "sort_by(): the expression must give only numbers or only strings, but gave "
                  "both"},
        ErrorCase{"max_by(a, &@.k)", Kind::InvalidType, false,
                  "max_by(): the expression must give a number or a string for every element, "
                  "but gave null"},
        ErrorCase{"map(s, a)", Kind::InvalidType, false,
                  "map(): argument 1 must be an expression reference (&expr), but was a "
                  "string"}));

// The compliance test compares these texts with the "error" values of the suite, so changing one
// breaks its error cases as well.
TEST(KindNames, MatchTheLanguageNames) {
  EXPECT_EQ(KindName(Kind::Syntax), "syntax");
  EXPECT_EQ(KindName(Kind::InvalidType), "invalid-type");
  EXPECT_EQ(KindName(Kind::InvalidValue), "invalid-value");
  EXPECT_EQ(KindName(Kind::InvalidArity), "invalid-arity");
  EXPECT_EQ(KindName(Kind::UnknownFunction), "unknown-function");
}

platform::json::Document Parsed(const std::string& text) {
  auto parsed = platform::json::ParseDocument(text);
  // ASSERT_TRUE cannot be used in a function that returns a value. After a failed parse, value()
  // throws, which ends the calling test.
  EXPECT_TRUE(parsed.has_value()) << text;
  return std::move(parsed.value());
}

TEST(Evaluation, ResultThatIsADocumentNodeIsNotCopied) {
  auto doc = Parsed(R"({"foo": {"bar": {"big": [1, 2, 3]}}})");
  auto compiled = Expression::Compile("foo.bar");
  ASSERT_TRUE(compiled.has_value());
  platform::json::Arena arena;
  auto result = compiled->Search(doc.root(), arena);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  const platform::json::Value* bar = doc.root().Find("foo")->Find("bar");
  // Equal addresses prove that the result refers to the document's own members, which equal
  // contents would not. It also means the document must outlive the result.
  EXPECT_EQ(result->Members().data(), bar->Members().data());
  // Walking down fields builds nothing, so the arena must stay untouched.
  EXPECT_EQ(arena.BytesUsed(), 0u);
}

TEST(Evaluation, BuiltResultHoldsTheSelectedParts) {
  // "b" has no ok, which reads as null and is filtered out. The number 1 counts as true, so "c" is
  // kept although its ok is not a boolean.
  auto doc = Parsed(R"({"items": [{"n": "a", "ok": true}, {"n": "b"}, {"n": "c", "ok": 1}]})");
  auto compiled = Expression::Compile("items[?ok].n");
  ASSERT_TRUE(compiled.has_value());
  platform::json::Arena arena;
  auto result = compiled->Search(doc.root(), arena);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(platform::json::WriteCompact(*result), R"(["a","c"])");
  // The strings are the document's own.
  std::span<const platform::json::Value> items = doc.root().Find("items")->Elements();
  ASSERT_EQ(result->Size(), 2u);
  // The result array is new but its strings are not: results 0 and 1 must point at the text of
  // items 0 and 2, the two that passed the filter.
  EXPECT_EQ(result->Elements()[0].AsString().data(), items[0].Find("n")->AsString().data());
  EXPECT_EQ(result->Elements()[1].AsString().data(), items[2].Find("n")->AsString().data());
}

// What the expression contributes (literals, the names of a multi-select hash, built text)
// lives in the caller's arena, so the result stays readable after the expression is gone.
TEST(Evaluation, ResultOutlivesTheExpressionThatMadeIt) {
  auto doc = Parsed(R"({"a": "x", "b": [1, 2]})");
  // Covers a literal, a hash with a raw string, text built by join, and names made by type() and
  // keys(). The hash is written in another order than it was given, because built objects are
  // sorted by name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"`{\"kept\": [1, 2], \"text\": \"t\"}`", R"({"kept":[1,2],"text":"t"})"},
      {"{second: b, first: a, lit: 'raw'}", R"({"first":"x","lit":"raw","second":[1,2]})"},
      {"join('-', ['p', a, to_string(b)])", R"("p-x-[1,2]")"},
      {"[type(a), keys(@)]", R"(["string",["a","b"]])"},
  };
  for (const auto& [expression, want] : cases) {
    // Declared outside the inner block, like the result, so that only the compiled expression is
    // destroyed before the result is written out.
    platform::json::Arena arena;
    std::optional<platform::json::Value> result;
    {
      auto compiled = Expression::Compile(expression);
      ASSERT_TRUE(compiled.has_value()) << expression;
      auto found = compiled->Search(doc.root(), arena);
      ASSERT_TRUE(found.has_value()) << expression << ": " << found.error().message;
      result = *found;
    }
    EXPECT_EQ(platform::json::WriteCompact(*result), want) << expression;
  }
}

// Built objects keep their members sorted and unique, so lookups by name (a binary search)
// find every member, and the last of two equal names wins.
TEST(Evaluation, BuiltObjectsAreFoundByName) {
  auto doc = Parsed(R"({"z": 1, "m": 2, "a": 3, "o1": {"k": "first", "b": 1}, "o2": {"k": "second"}})");
  // The hash names are deliberately given out of order, since a binary search over unsorted
  // members could miss some. With k given twice, the later a wins and yields 3. In the merge, k
  // comes from o2 while b survives from o1, where it is the only one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{z: z, a: a, m: m} | [z, a, m]", "[1,3,2]"},
      {"{z: z, a: a, m: m} | keys(@)", R"(["a","m","z"])"},
      {"{k: z, k: a} | k", "3"},
      {"merge(o1, o2) | [k, b]", R"(["second",1])"},
      {"merge(o1, o2) == `{\"b\": 1, \"k\": \"second\"}`", "true"},
      {"{b: a, a: z} == `{\"a\": 1, \"b\": 3}`", "true"},
  };
  for (const auto& [expression, want] : cases) {
    auto compiled = Expression::Compile(expression);
    ASSERT_TRUE(compiled.has_value()) << expression;
    platform::json::Arena arena;
    auto found = compiled->Search(doc.root(), arena);
    ASSERT_TRUE(found.has_value()) << expression << ": " << found.error().message;
    EXPECT_EQ(platform::json::WriteCompact(*found), want) << expression;
  }
}

// Numbers keep the form the document gave them when they are handed out, and compare, sort and
// become text by value whatever that form is.
TEST(Evaluation, NumbersOfEveryStoredKind) {
  // The integers are picked to expose a detour through double: u is 2^64 - 1, too large for a
  // signed 64-bit integer, and big is 2^53 + 1, which a double would round to 9007199254740992.
  auto doc = Parsed(R"({"i": -3, "u": 18446744073709551615, "big": 9007199254740993, "d": 2.5,
                        "whole": 4.0, "list": [3, 2.5, -3]})");
  // The first row hands the numbers out untouched and must keep every digit. to_string(u) does go
  // through a double, which rounds to 2^64 and is written with the shortest digits that identify
  // it, hence the trailing zeros. For the same reason 4.0 becomes the text 4.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[u, big, i]", "[18446744073709551615,9007199254740993,-3]"},
      {"sort(list)", "[-3,2.5,3]"},
      {"max(list)", "3"},
      {"list[?@ > `2`]", "[3,2.5]"},
      {"i == `-3.0`", "true"},
      {"whole == `4`", "true"},
      {"to_string(u)", R"("18446744073709552000")"},
      {"to_string([i, d, whole])", R"("[-3,2.5,4]")"},
      {"sum(list)", "2.5"},
      {"abs(i)", "3"},
  };
  for (const auto& [expression, want] : cases) {
    auto compiled = Expression::Compile(expression);
    ASSERT_TRUE(compiled.has_value()) << expression;
    platform::json::Arena arena;
    auto found = compiled->Search(doc.root(), arena);
    ASSERT_TRUE(found.has_value()) << expression << ": " << found.error().message;
    EXPECT_EQ(platform::json::WriteCompact(*found), want) << expression;
  }
}

TEST(Evaluation, OneCompiledExpressionServesManyDocuments) {
  // Compiled once and run on two documents, so anything a search left behind in the expression
  // would show up in the second result.
  auto compiled = Expression::Compile("people[?age > `30`].name | sort(@)");
  ASSERT_TRUE(compiled.has_value());
  json first = json::parse(R"({"people": [{"name": "z", "age": 40}, {"name": "b", "age": 31}]})");
  json second = json::parse(R"({"people": [{"name": "y", "age": 20}]})");
  EXPECT_EQ(SearchTree(*compiled, first).value(), json::parse(R"(["b", "z"])"));
  // A filter that matches nothing gives an empty array rather than null, and sort() accepts it.
  EXPECT_EQ(SearchTree(*compiled, second).value(), json::array());
  EXPECT_EQ(compiled->Text(), "people[?age > `30`].name | sort(@)");
}

TEST(Numbers, IntegersInTheDocumentEqualDoublesInTheExpression) {
  json doc = json::parse(R"({"n": 3, "u": 18446744073709551615, "f": 2.5})");
  EXPECT_EQ(Search("n == `3.0`", doc).value(), json(true));
  // Both sides become the same double, 2^64, so they are equal although the document holds the
  // integer 2^64 - 1.
  EXPECT_EQ(Search("u == `18446744073709551615.0`", doc).value(), json(true));
  EXPECT_EQ(Search("[n, f] | sort(@)", doc).value(), json::parse("[2.5, 3]"));
  // The count comes out as a number of the language, which is a double.
  const platform::json::Document document = testing::DocumentOf(doc);
  platform::json::Arena arena;
  auto length = Expression::Compile("length(@)")->Search(document.root(), arena);
  ASSERT_TRUE(length.has_value());
  EXPECT_EQ(length->kind(), platform::json::Kind::kDouble);
}

struct TextCase {
  std::string expression;
  // The JSON type matters here: the text "1000" and the number 1000 are different results.
  json result;
};

void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.expression;
}

class NumberText : public ::testing::TestWithParam<TextCase> {};

// to_string() and to_number() follow the generic value's number form.
TEST_P(NumberText, Converts) {
  // The expressions contain only literals, so an empty object will do as the document.
  auto result = Search(GetParam().expression, json::object());
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(*result, GetParam().result);
}

// Exponents start at 1e21 and below 0.000001, so 0.0000001 is written as 1e-7. A string given to
// to_string() comes back unchanged, but inside an array it is quoted and escaped. to_number()
// accepts only text that is a JSON number from end to end: a leading space, a plus sign, a bare
// trailing dot and hex digits all give null, as does 1e999, which exceeds the range of a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberText,
    ::testing::Values(TextCase{"to_string(`1000000`)", json("1000000")}, TextCase{"to_string(`1e21`)", json("1e+21")},
                      TextCase{"to_string(`0.0000001`)", json("1e-7")},
                      TextCase{"to_string(`0.000001`)", json("0.000001")}, TextCase{"to_string(`-2.5`)", json("-2.5")},
                      TextCase{"to_string(`0.1`)", json("0.1")},
                      TextCase{"to_string(`[1, 1.5, {\"a\": 100}]`)", json("[1,1.5,{\"a\":100}]")},
                      TextCase{"to_string(`\"\\n\\u0001\"`)", json("\n\x01")},
                      TextCase{"to_string(`[\"\\n\\u0001\"]`)", json("[\"\\n\\u0001\"]")},
                      TextCase{"to_number('1e3')", json(1000)}, TextCase{"to_number('-0.5')", json(-0.5)},
                      TextCase{"to_number('1e999')", json(nullptr)}, TextCase{"to_number('inf')", json(nullptr)},
                      TextCase{"to_number('nan')", json(nullptr)}, TextCase{"to_number(' 1')", json(nullptr)},
                      TextCase{"to_number('1.')", json(nullptr)}, TextCase{"to_number('+1')", json(nullptr)},
                      TextCase{"to_number('0x10')", json(nullptr)}));

TEST(Strings, LengthAndReverseWorkOnCharacters) {
  // Three characters in seven bytes, taking one, two and four bytes, so counting bytes would give
  // 7 and reversing them would break the UTF-8.
  json doc = json("a\xC3\xA9\xF0\x9D\x84\x9E");  // a, e-acute, musical G clef
  EXPECT_EQ(Search("length(@)", doc).value(), json(3));
  // The "a" stands in a literal of its own because a hex escape takes in every hex digit that
  // follows, and \xA9a would be read as one escape.
  EXPECT_EQ(Search("reverse(@)", doc).value(), json("\xF0\x9D\x84\x9E\xC3\xA9"
                                                    "a"));
}

}  // namespace
}  // namespace vexa::platform::jmespath
