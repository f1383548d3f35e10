/*
 * Pins down what the JSON document model reads, writes and refuses, with fixed expected results
 * and, in many tests, the tree parser as a second judge. Most tests turn a text into a Document
 * through one helper and then look at its root by kind, by member lookup or by the text written
 * from it. The arena tests build values by hand, without a parser. Values and views taken from a
 * Document or an Arena are used only while that owner lives. Interned names are shared by the
 * whole process, so a test may rely on equal or different ids but on no fixed one except that of
 * the empty name.
 */
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/json/document.h"
#include "platform/json/json.h"

namespace vexa::platform::json {
namespace {

using ::testing::HasSubstr;

// Parses or fails the test, showing the error.
Document parsed(std::string text) {
  // An assertion cannot be used here, because it returns nothing and this function returns a
  // Document. After a failure the caller therefore goes on with an empty Document. The error is
  // read only when the expectation fails, so a successful result is never asked for one.
  auto doc = ParseDocument(std::move(text));
  EXPECT_TRUE(doc.has_value()) << doc.error().Text();
  return doc ? std::move(*doc) : Document();
}

TEST(JsonDocument, ParsesAndWritesLikeTheTreeParser) {
  struct Case {
    const char* name;
    std::string text;
    std::string compact;
  };
  // Some results need a word. 2^64 is written as 18446744073709552000: the shortest digits that
  // read back as the same double, filled up with zeros. Names sort by byte value, so B (0x42)
  // comes before _ (0x5F), then a, b and the first byte of é (0xC3). The large object gives 33
  // members for 26 names; a occurs three times and keeps 3. The text with a zero byte is built
  // with a length, or the string would end there before the parser saw it.
  const std::vector<Case> cases = {
      {"scalars", R"([null,true,false,"x",0,-1])", R"([null,true,false,"x",0,-1])"},
      {"surrounding white space", " \n\t{\"a\" : [ 1 , 2 ] }\r\n ", R"({"a":[1,2]})"},
      {"int64 limits", "[-9223372036854775808,9223372036854775807]", "[-9223372036854775808,9223372036854775807]"},
      {"above int64 is unsigned", "[9223372036854775808,18446744073709551615]",
       "[9223372036854775808,18446744073709551615]"},
      {"above uint64 is a double", "[18446744073709551616,-9223372036854775809]",
       "[18446744073709552000,-9223372036854776000]"},
      {"2^53 + 1 stays exact", "9007199254740993", "9007199254740993"},
      {"negative zero integer", "-0", "0"},
      {"negative zero double", "-0.0", "0"},
      {"double with integral value", "[1.0,1e2,1E+2]", "[1,100,100]"},
      {"fractions and exponents", "[0.1,-2.5e-8,1.5e300,123456.789]", "[0.1,-2.5e-8,1.5e+300,123456.789]"},
      {"underflow is zero", "1e-400", "0"},
      {"escapes decoded then written", R"(["\"\\\/\b\f\n\r\t","\u00e9\u20ac","\ud83d\ude00"])",
       "[\"\\\"\\\\/\\b\\f\\n\\r\\t\",\"\xC3\xA9\xE2\x82\xAC\",\"\xF0\x9F\x98\x80\"]"},
      {"html and separators escaped on output", "[\"<&>\",\"\\u2028\"]", R"(["\u003c\u0026\u003e","\u2028"])"},
      {"escaped names", R"({"\u0041":1,"a\"b":2})", R"({"A":1,"a\"b":2})"},
      {"members sorted by bytes", R"({"b":1,"B":2,"a":3,"é":4,"_":5})",
       "{\"B\":2,\"_\":5,\"a\":3,\"b\":1,\"\xC3\xA9\":4}"},
      {"last duplicate wins", R"({"k":1,"j":0,"k":2,"k":3})", R"({"j":0,"k":3})"},
      {"duplicates in a large object",
       R"({"m":1,"l":1,"k":1,"j":1,"i":1,"h":1,"g":1,"f":1,"e":1,"d":1,"c":1,"b":1,"a":1,)"
       R"("z":1,"y":1,"x":1,"w":1,"v":1,"u":1,"t":1,"s":1,"r":1,"q":1,"p":1,"o":1,"n":1,)"
       R"("a":2,"b":2,"c":2,"d":2,"e":2,"f":2,"a":3})",
       R"({"a":3,"b":2,"c":2,"d":2,"e":2,"f":2,"g":1,"h":1,"i":1,"j":1,"k":1,"l":1,"m":1,)"
       R"("n":1,"o":1,"p":1,"q":1,"r":1,"s":1,"t":1,"u":1,"v":1,"w":1,"x":1,"y":1,"z":1})"},
      {"nested empties", R"({"a":[],"b":{},"c":[[]],"d":[{}]})", R"({"a":[],"b":{},"c":[[]],"d":[{}]})"},
      {"empty name and string", R"({"":""})", R"({"":""})"},
      {"byte order mark", "\xEF\xBB\xBF[1]", "[1]"},
      {"escaped NUL kept", R"(["a\u0000b"])", R"(["a\u0000b"])"},
      {"a NUL byte ends the text", std::string("[\"a\"] \0 junk", 11), R"(["a"])"},
      {"beyond 64 bits in a large text", "[" + std::string(3000, ' ') + "123456789012345678901234]",
       "[1.2345678901234569e+23]"},
  };
  for (const auto& c : cases) {
    const Document doc = parsed(c.text);
    // The fixed text comes first: comparing the two writers alone would miss a mistake they share.
    EXPECT_EQ(WriteCompact(doc.root()), c.compact) << c.name;
    // The tree parser and its writer are the reference for every byte.
    const auto tree = Parse(c.text);
    ASSERT_TRUE(tree.has_value()) << c.name;
    EXPECT_EQ(WriteCompact(doc.root()), WriteCompact(*tree)) << c.name;
    EXPECT_EQ(WriteIndented(doc.root(), 2), WriteIndented(*tree, 2)) << c.name;
  }
}

TEST(JsonDocument, KeepsNumberKinds) {
  const Document doc = parsed("[-1,1,18446744073709551615,1.0,-0]");
  // The elements are read from doc's own storage, so doc has to live as long as e. The size is
  // asserted before the indexes below are used.
  const auto e = doc.root().Elements();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].kind(), Kind::kInt);
  EXPECT_EQ(e[0].AsInt(), -1);
  // Non-negative integers that fit int64 are kept as the tree parser keeps them.
  EXPECT_EQ(e[1].kind(), Kind::kUint);
  EXPECT_EQ(e[2].kind(), Kind::kUint);
  EXPECT_EQ(e[2].AsUint(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(e[3].kind(), Kind::kDouble);
  EXPECT_EQ(e[3].AsDouble(), 1.0);
  // "-0" is the integer zero (signed or not: both print and compare as 0).
  EXPECT_TRUE(e[4].IsInteger());
  EXPECT_EQ(e[4].AsInt(), 0);
  // Reading an integer as a double converts it: the element is kept as an unsigned 1 and gives
  // 1.0.
  EXPECT_EQ(e[1].AsDouble(), 1.0);
}

TEST(JsonDocument, FailsWithTheTreeParsersErrors) {
  // The row of brackets fails by its depth, while the row of braces is already wrong at the second
  // one, where a name must stand. In the last text the outer bracket and the kMaxDepth brackets
  // after the string together go one level too deep.
  const std::vector<std::string> texts = {
      "",
      "  \n",
      "{\"a\":",
      "[1,]",
      "{} x",
      "{\"a\" 1}",
      "[01]",
      "[1.]",
      "[.5]",
      "[+1]",
      "[1e400]",
      "[-1e400]",
      "[NaN]",
      "[tru]",
      "\"unterminated",
      "\"bad escape \\x\"",
      "\"lone surrogate \\ud800\"",
      "\"low surrogate first \\udc00\\ud800\"",
      std::string("\"control \x01 inside\""),
      std::string("\"invalid \xC3\x28 UTF-8\""),
      std::string("\"overlong \xC0\xAF\""),
      std::string(kMaxDepth + 1, '['),
      std::string(kMaxDepth + 1, '{'),
      "[\"[[[[\"," + std::string(kMaxDepth, '[') + "]",
  };
  for (const auto& text : texts) {
    const auto tree = Parse(text);
    // The tree parser has to refuse the text first; otherwise there would be no error to compare
    // with. The messages show 40 bytes at most, as some texts are as long as the depth limit.
    ASSERT_FALSE(tree.has_value()) << text.substr(0, 40);
    const auto doc = ParseDocument(text);
    ASSERT_FALSE(doc.has_value()) << text.substr(0, 40);
    EXPECT_EQ(doc.error().Text(), tree.error().Text()) << text.substr(0, 40);
  }
  // Two messages are also fixed word for word, so that a change made to both parsers at once is
  // noticed. The number error quotes the number as it was written.
  EXPECT_EQ(ParseDocument("[1e400]").error().Text(), "number overflow parsing '1e400'");
  EXPECT_EQ(ParseDocument(std::string(kMaxDepth + 1, '[')).error().Text(), "exceeded max depth");
}

TEST(JsonDocument, AcceptsTheDeepestNestingAndWritesItBack) {
  // The indented size below can be checked with three levels: six brackets, and a line break after
  // each one except the innermost pair's opening and the last closing, which makes 6 + 2 * 2 = 10
  // bytes.
  std::string text = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  const Document doc = parsed(text);
  EXPECT_EQ(WriteCompact(doc.root()), text);
  // With no indentation only the line breaks are added, one after every bracket but the
  // innermost pair.
  EXPECT_EQ(WriteIndented(doc.root(), 0).size(), text.size() + 2 * (kMaxDepth - 1));
  EXPECT_TRUE(Equal(doc.root(), doc.root()));
}

TEST(JsonDocument, FindsMembersByName) {
  const Document doc = parsed(R"({"b":{"x":[1]},"a":2,"c":null})");
  // A reference into doc, not a copy; it and the pointers found through it are valid only while
  // doc lives.
  const Value& root = doc.root();
  ASSERT_NE(root.Find("a"), nullptr);
  EXPECT_EQ(root.Find("a")->AsInt(), 2);
  // A member whose value is null is found and gives a pointer to a null value. Only a missing name
  // gives a null pointer, so callers must tell the two apart.
  ASSERT_NE(root.Find("c"), nullptr);
  EXPECT_TRUE(root.Find("c")->IsNull());
  EXPECT_EQ(root.Find("d"), nullptr);
  EXPECT_EQ(root.Find(""), nullptr);
  EXPECT_EQ(root.Find("b")->Find("x")->Elements()[0].AsInt(), 1);
  // Lookups on other kinds find nothing rather than misreading the payload.
  EXPECT_EQ(root.Find("a")->Find("a"), nullptr);
  EXPECT_TRUE(root.Find("a")->Elements().empty());
  EXPECT_EQ(root.Find("a")->AsString(), "");
  EXPECT_EQ(root.Size(), 3u);
}

TEST(JsonDocument, StringsStayValidAfterTheDocumentMoves) {
  // Short texts live inside a std::string object itself; moving the document must not move
  // the bytes that its strings point at.
  auto first = ParseDocument(R"({"k":"v"})");
  ASSERT_TRUE(first.has_value());
  Document moved = std::move(*first);
  std::vector<Document> many;
  many.push_back(std::move(moved));
  // Growing the vector to 64 puts its elements into new storage, so the document changes its
  // address once more after the two moves above.
  many.resize(64);
  EXPECT_EQ(many[0].root().Find("k")->AsString(), "v");
  EXPECT_EQ(WriteCompact(many[0].root()), R"({"k":"v"})");
}

TEST(JsonArena, BuildsObjectsSortedWithTheLastDuplicate) {
  Arena arena;
  // The names are out of order and a occurs twice. The text values are copied into the arena
  // first, so their bytes live as long as the object built there.
  std::vector<Member> members = {{"b", Value::Int(1)},
                                 {"a", Value::String(arena.CopyString("first"))},
                                 {"a", Value::String(arena.CopyString("second"))},
                                 {"c", Value::Bool(true)}};
  // Gives the members sorted by name with one entry for a. Of equal names the one given later
  // wins, so the order of the input matters although the output is sorted.
  const Value object = arena.CopyObject(members);
  EXPECT_EQ(WriteCompact(object), R"({"a":"second","b":1,"c":true})");
  const std::vector<Value> elements = {object, Value::Double(0.5), Value::Uint(7), Value::Null()};
  const Value array = arena.CopyArray(elements);
  EXPECT_EQ(WriteCompact(array), R"([{"a":"second","b":1,"c":true},0.5,7,null])");
  // An empty array stays on one line whatever the indentation. With an indentation of 0, as below,
  // line breaks and the space after each colon are still written.
  EXPECT_EQ(WriteIndented(Value::Array({}), 2), "[]");
  EXPECT_EQ(WriteIndented(array, 0), "[\n{\n\"a\": \"second\",\n\"b\": 1,\n\"c\": true\n},\n0.5,\n7,\nnull\n]");
}

TEST(JsonArena, KeepsEveryAllocationInPlace) {
  // Many small and a few large requests across chunk boundaries: earlier data must survive.
  Arena arena;
  std::vector<std::pair<std::string_view, std::string>> kept;
  for (int i = 0; i < 20000; ++i) {
    // Every seventh string has 70,000 bytes, the others 0 to 49: i = 7 gives 70,000, i = 50 gives
    // an empty one. The large ones alone come to about 200 MB in the arena and as much again in
    // the copies kept for comparison, so a higher loop count is costly.
    std::string text(static_cast<std::size_t>(i % 7 == 0 ? 70000 : i % 50), static_cast<char>('a' + i % 26));
    kept.emplace_back(arena.CopyString(text), text);
    const auto values = arena.NewValues(static_cast<std::size_t>(i % 5 + 1));
    // The strings before it have arbitrary lengths, so the arena has to skip to the next aligned
    // address before it hands out values.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % alignof(Value), 0u);
  }
  // Checked only after the last allocation, so that a later request which moved or overwrote
  // earlier bytes shows up.
  for (const auto& [view, text] : kept) ASSERT_EQ(view, text);
}

TEST(JsonDocument, ComparesValuesStructurally) {
  // a and b differ in the order of their members and in the kinds of their numbers, 1 against 1.0
  // and -3 against -3.0, and must still be equal. c differs only in the sign of the last number.
  const Document a = parsed(R"({"n":[1,2.0,-3],"s":"x"})");
  const Document b = parsed(R"({"s":"x","n":[1.0,2,-3.0]})");
  const Document c = parsed(R"({"s":"x","n":[1,2,3]})");
  EXPECT_TRUE(Equal(a.root(), b.root()));
  EXPECT_FALSE(Equal(a.root(), c.root()));
  // -1 and the largest unsigned value have the same 64 bits, so a comparison that cast one to the
  // other's type would call them equal.
  EXPECT_FALSE(Equal(Value::Int(-1), Value::Uint(std::numeric_limits<std::uint64_t>::max())));
  EXPECT_FALSE(Equal(Value::String("1"), Value::Int(1)));
}

// Both models give every value the same kind, and each list of words names it.
TEST(JsonDocument, KindsAreTheSameInBothModelsAndNamedByTheCallersWords) {
  // The two lists of words differ only for booleans: bool in the default list, boolean in
  // kTypeWords. Signed, unsigned and fractional numbers all share one type.
  const struct {
    const char* text;
    JsonType type;
    const char* shortWord;
    const char* word;
  } cases[] = {
      {"null", JsonType::kNull, "null", "null"},      {"true", JsonType::kBool, "bool", "boolean"},
      {"-3", JsonType::kNumber, "number", "number"},  {"18446744073709551615", JsonType::kNumber, "number", "number"},
      {"2.5", JsonType::kNumber, "number", "number"}, {R"("x")", JsonType::kString, "string", "string"},
      {"[1]", JsonType::kArray, "array", "array"},    {R"({"a":1})", JsonType::kObject, "object", "object"},
  };
  for (const auto& c : cases) {
    const Document document = parsed(c.text);
    const auto tree = Parse(c.text);
    ASSERT_TRUE(tree.has_value()) << c.text;
    EXPECT_EQ(TypeOf(document.root()), c.type) << c.text;
    EXPECT_EQ(TypeOf(*tree), c.type) << c.text;
    EXPECT_EQ(TypeName(c.type), c.shortWord);
    EXPECT_EQ(TypeName(c.type, kTypeWords), c.word);
  }
  // Binary data is written as a Base64 string.
  EXPECT_EQ(TypeOf(nlohmann::json::binary({1, 2})), JsonType::kString);
}

// Names are kept once per process: a member holds the name's number in its value's spare bytes,
// and keeps it through everything that replaces its value.
TEST(JsonDocument, MembersKeepTheirNamesInSixteenBytes) {
  const std::optional<NameId> a = InternName("a name met in this test");
  const std::optional<NameId> again = InternName("a name met in this test");
  const std::optional<NameId> other = InternName("another name met in this test");
  // Interning can fail and give no id, so all three are checked before they are dereferenced.
  ASSERT_TRUE(a && again && other);
  EXPECT_EQ(*a, *again);
  EXPECT_NE(*a, *other);
  EXPECT_EQ(NameText(*a), "a name met in this test");
  // The empty name has the id 0, and looking up 0 gives the empty text back.
  EXPECT_EQ(InternName(""), NameId{0});
  EXPECT_EQ(NameText(0), "");
  // A full table refuses a new name, and still finds the ones it has.
  EXPECT_EQ(InternName("a name the full table has no room for", 1), std::nullopt);
  // The second argument limits the size of the table. With a limit of 1 the table is already full,
  // as it holds the names interned above, so a new name gets no id while a known one still gets
  // its old id.
  EXPECT_EQ(InternName("a name met in this test", 1), a);

  Member member("k", Value::Uint(1));
  // The name's number lies in the same sixteen bytes as the value, so replacing the value must
  // leave those bytes alone; copying a whole new value over them would lose the name.
  member.SetValue(Value::Bool(true));
  EXPECT_EQ(member.key(), "k");
  EXPECT_TRUE(member.value().AsBool());

  Document doc = parsed(R"({"b": -0.0, "a": {"c": 2}})");
  const Value& b = *doc.root().Find("b");
  // Changes the value where it lies in the document, through a const reference. The document
  // written next therefore shows the new value under the old name.
  Value::RewriteInPlace(b, Value::Uint(0));
  EXPECT_EQ(WriteCompact(doc.root()), R"({"a":{"c":2},"b":0})");
  // Members are kept sorted by name, so b is at index 1 although the text gives it first.
  EXPECT_EQ(doc.root().Members()[1].key(), "b");
}

TEST(JsonDocument, ParseFromKeepsTheTextOnlyWhenItIsNoJson) {
  std::string good = R"({"a": [1, "x"]})";
  auto parsedGood = ParseDocumentFrom(good);
  ASSERT_TRUE(parsedGood);
  // Written after the caller's string was given up, so the document must hold its strings itself.
  EXPECT_EQ(WriteCompact(parsedGood->root()), R"({"a":[1,"x"]})");
  EXPECT_TRUE(good.empty());  // taken over

  std::string bad = R"({"a": [1,)";
  EXPECT_FALSE(ParseDocumentFrom(bad));
  EXPECT_EQ(bad, R"({"a": [1,)");
}

TEST(JsonDocument, SpilledWritingGivesTheSameText) {
  const Document doc =
      parsed(R"({"list": [1, 2.5, "three", {"four": [true, null, {}]}, []], "z": "\u00e9<&>", "b": -7})");
  // The text written in one go is what each chunk size below has to reproduce.
  const std::string whole = WriteIndented(doc.root(), 2);
  // The sizes run from a single byte to a megabyte, far more than this text needs, so the result
  // is checked both with many pieces and with most or all of the text left over.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{1} << 20}) {
    SCOPED_TRACE(chunk);
    std::vector<std::string> pieces;
    // Each piece is copied, because it is only a view of bytes that the writer may reuse after the
    // call.
    Spill spill{[&](std::string_view piece) { pieces.emplace_back(piece); }, chunk};
    std::string rest;
    // What was not handed to the spill remains in rest when the call returns. The caller has to
    // add it after the pieces, or the end of the text is lost.
    AppendIndented(rest, doc.root(), 2, 0, spill);
    std::string joined;
    for (const auto& piece : pieces) joined += piece;
    EXPECT_EQ(joined + rest, whole);
    if (chunk == 1) {
      EXPECT_GT(pieces.size(), 5u);  // handed on between values, not only at the end
    }
  }
}

}  // namespace
}  // namespace vexa::platform::json
