// The document parser against the reference parser, on texts chosen to reach every branch of the
// fast one: both must accept the same texts, read them into the same values (kinds and bits,
// not only the printed form) and refuse the others with the same error.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "exact_text.h"
#include "platform/json/document.h"
#include "platform/json/document_builder.h"
#include "platform/json/json.h"

namespace vexa::platform::json {
namespace {

using testing::ExactText;

// Empty when both agree, else what differs.
std::string disagreement(const std::string& text) {
  // The arena is declared before the reference result, so it is destroyed after it, and the values
  // read from that result stay valid through the comparisons below.
  Arena arena;
  const auto reference = ParseWithReference(text, arena);
  const auto tree = Parse(text);
  const auto doc = ParseDocument(text);
  // Two comparisons hold all three parsers to one verdict. Returning here also makes the rest
  // simple: past this point a check of doc alone tells whether the reference and the tree may be
  // dereferenced or hold an error.
  if (doc.has_value() != reference.has_value() || doc.has_value() != tree.has_value()) {
    return std::string("accepted: document ") + (doc ? "yes" : "no") + ", reference " + (reference ? "yes" : "no") +
           ", tree " + (tree ? "yes" : "no") + (doc ? "" : " (" + doc.error().Text() + ")");
  }
  // All three refused the text. The error is held word for word against the tree parser's; from
  // the reference only the refusal itself counts.
  if (!doc) {
    if (doc.error().Text() != tree.error().Text()) return "error: " + doc.error().Text() + " / " + tree.error().Text();
    return {};
  }
  // The exact form has to be compared as well as the compact one. Compact writing merges kinds:
  // the double 1.0 and the integer 1 both come out as 1, so a number read into the wrong kind
  // would pass the check below.
  if (ExactText(doc->root()) != ExactText(*reference)) {
    return "value: " + ExactText(doc->root()) + " / " + ExactText(*reference);
  }
  // The tree is a separate model, so it is compared through the text its own writer gives. Only
  // the document's side is reported when they differ.
  if (WriteCompact(doc->root()) != WriteCompact(*tree)) return "text: " + WriteCompact(doc->root());
  return {};
}

// Makes a failing text readable in the test log. Printable ASCII stays, any other byte becomes
// \xHH, and only the first 80 bytes are shown, since some texts here are nested to the depth
// limit. A backslash in the text is not doubled, so the output is for reading, not for pasting
// back as a literal.
std::string shown(std::string_view text) {
  std::string out;
  // The loop variable must be unsigned. Where plain char is signed, a byte such as 0xC3 would be
  // negative, and the shift below would index before the start of kHex.
  for (const unsigned char c : text.substr(0, 80)) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      static const char* const kHex = "0123456789ABCDEF";
      out += "\\x";
      // For 0xC3 the high half is 12, giving C, and the low half is 3, giving 3.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// An expectation rather than an assertion, so that one run reports each text of a list that
// differs. The loops over generated bytes assert instead and stop at the first difference. The
// argument is expanded twice and should have no side effects.
#define EXPECT_AGREES(text) EXPECT_EQ(disagreement(text), "") << shown(text)

// This makes 65,536 texts. Some pairs change the structure around them: a backslash and a quote
// give a valid string holding one quote, a quote in first place closes the string early and leaves
// bytes after it, and a backslash in second place escapes the closing quote, so the string never
// ends.
TEST(JsonDocumentParse, AgreesOnEveryPairOfBytesInAString) {
  // Every two-byte string: control characters, quotes, backslashes, stray continuation bytes,
  // overlong and valid two-byte sequences, and leads cut short.
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      // The braces build the string from a list of characters, so a zero byte is kept and the
      // length is always four. A constructor from a C string would stop at the zero.
      const std::string text = {'"', static_cast<char>(a), static_cast<char>(b), '"'};
      ASSERT_EQ(disagreement(text), "") << shown(text);
    }
  }
}

TEST(JsonDocumentParse, AgreesOnEveryByteAtEveryPlaceOfALongString) {
  // Long runs of plain bytes are skipped several at a time: each byte value at each place of a
  // run, before and after an escape, must still be seen where it stands.
  for (unsigned b = 0; b < 256; ++b) {
    for (std::size_t place = 0; place < 24; ++place) {
      std::string run(24, 'a');
      run[place] = static_cast<char>(b);
      ASSERT_EQ(disagreement('"' + run + '"'), "") << shown(run) << " at " << place;
      ASSERT_EQ(disagreement("[\"\\n" + run + "x\"]"), "") << shown(run) << " at " << place;
    }
  }
}

TEST(JsonDocumentParse, AgreesOnLongerSequencesAtTheirLimits) {
  // Three- and four-byte sequences: each lead with second bytes around every limit (overlong
  // forms, surrogates, beyond U+10FFFF) and continuation bytes just inside and outside.
  const unsigned seconds[] = {0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0};
  // 0x22 is the quote itself, so some strings close in the middle of a sequence and go on with
  // further bytes.
  const unsigned followers[] = {0x22, 0x7F, 0x80, 0xBF, 0xC0};
  // E0 to EF lead three bytes and F0 to F4 lead four. F5 to F7 have the shape of a four-byte lead
  // but could only name code points beyond U+10FFFF.
  for (unsigned lead = 0xE0; lead <= 0xF7; ++lead) {
    for (const unsigned second : seconds) {
      for (const unsigned third : followers) {
        std::string three = {'"', static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third), '"'};
        ASSERT_EQ(disagreement(three), "") << shown(three);
        for (const unsigned fourth : followers) {
          std::string four = three;
          // Index 4 is the place of the closing quote, so the new byte lands after the third byte
          // of the sequence and the quote moves behind it. After a three-byte lead this byte is a
          // stray one.
          four.insert(4, 1, static_cast<char>(fourth));
          ASSERT_EQ(disagreement(four), "") << shown(four);
          // The same sequence as a member's name, and cut off by the end of the text.
          ASSERT_EQ(disagreement("{" + four + ":1}"), "") << shown(four);
          // Four bytes are the opening quote and three bytes of the sequence, so the text ends
          // without a closing quote.
          ASSERT_EQ(disagreement(four.substr(0, 4)), "") << shown(four);
        }
      }
    }
  }
}

TEST(JsonDocumentParse, AgreesOnEscapes) {
  // Valid escapes come first, then surrogates with no partner or the wrong one, too few or bad hex
  // digits, unknown escapes, and texts that end inside an escape. The last texts are ordinary
  // literals, because they need raw bytes next to an escape: a multi-byte character after a
  // backslash, a lead cut short, a control character.
  const std::vector<std::string> texts = {
      R"(["\"\\\/\b\f\n\r\t"])",
      R"(["\u0000","\u001f","\u007f","\u0080","\u07ff","\u0800","\uffff","\uFFFF","\u00E9"])",
      R"(["\ud800\udc00","\udbff\udfff","\uD83D\uDE00"])",
      R"(["a\u00e9b\nc", "plain", "\u00e9 then é"])",
      R"({"n\u00e4me":1,"name":2,"n\"q":3})",
      R"(["\ud800"])",
      R"(["\ud800\u0041"])",
      R"(["\ud800x"])",
      R"(["\ud800\\"])",
      R"(["\udc00"])",
      R"(["\udbff\ue000"])",
      R"(["\u12"])",
      R"(["\u12g4"])",
      R"(["\x"])",
      R"(["\'"])",
      R"(["\)",
      R"(["\u)",
      R"(["\ud800\u)",
      "[\"\\\xC3\xA9\"]",
      "[\"\\u00e9\xC3\"]",
      "[\"\\n\x01\"]",
      "[\"\\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]",
  };
  // This asks for agreement only; a text that all three parsers refuse passes as well.
  for (const auto& text : texts) EXPECT_AGREES(text);
}

TEST(JsonDocumentParse, AgreesOnNumbers) {
  // Integers stand on both sides of each limit: 2^53 + 1, the ends of int64 and the top of uint64,
  // each with its neighbour beyond. For doubles, 1.7976931348623159e308 rounds past the largest
  // one, 2.4e-324 lies below half the smallest and rounds to zero, and 2.5e-324 lies just above
  // that half and rounds up to it. The rest are spellings that JSON does not allow, among them a
  // digit outside ASCII.
  const std::vector<std::string> numbers = {
      "0",
      "-0",
      "7",
      "-7",
      "10",
      "0.5",
      "-0.0",
      "1e5",
      "1E5",
      "1e+5",
      "1e-5",
      "1.25e2",
      "2.5E-3",
      "9007199254740993",
      "-9007199254740993",
      "9223372036854775807",
      "9223372036854775808",
      "-9223372036854775808",
      "-9223372036854775809",
      "18446744073709551615",
      "18446744073709551616",
      "99999999999999999999",
      "-99999999999999999999",
      "1" + std::string(400, '0'),
      "0." + std::string(400, '0') + "1",
      "1e308",
      "1.7976931348623157e308",
      "1.7976931348623159e308",
      "1e309",
      "-1e309",
      "4.9e-324",
      "2.4e-324",
      "2.5e-324",
      "1e-400",
      "0.1",
      "0.30000000000000004",
      "123456789012345678901234567890e-10",
      "00",
      "01",
      "-01",
      "1.",
      ".1",
      "-",
      "+1",
      "1e",
      "1e+",
      "1e-",
      "1.e5",
      "-.5",
      "1.5.5",
      "1e5e5",
      "0x10",
      "Infinity",
      "-Infinity",
      "NaN",
      "1_000",
      "١",
  };
  for (const auto& number : numbers) {
    // Each number is tried where different bytes end it: the end of the text, a closing bracket, a
    // closing brace and a space. An unfinished one such as 1e then meets each of these in place of
    // its missing digit.
    EXPECT_AGREES(number);
    EXPECT_AGREES("[" + number + "]");
    EXPECT_AGREES("{\"k\":" + number + "}");
    EXPECT_AGREES("[" + number + " ,1]");
  }
}

TEST(JsonDocumentParse, AgreesOnStructure) {
  // Texts with a zero byte are given with their length, since the literal alone would end at the
  // zero. The nesting cases stand on both sides of kMaxDepth: braces inside kMaxDepth brackets go
  // one level too deep, inside kMaxDepth - 1 they land exactly on the limit. The last text has one
  // closing bracket too few.
  const std::vector<std::string> texts = {
      "[]",
      "{}",
      "[[]]",
      "[{}]",
      "{\"a\":{}}",
      " [ ] ",
      "\t{\r\n}\n",
      "[1,[2,[3]],{\"a\":[{}]}]",
      "true",
      "false",
      "null",
      "\"s\"",
      " 1 ",
      "[true,false,null]",
      "",
      " ",
      "[",
      "]",
      "{",
      "}",
      "[1",
      "[1,",
      "[1,]",
      "[,1]",
      "[1 2]",
      "{\"a\"}",
      "{\"a\":}",
      "{\"a\":1,}",
      "{,\"a\":1}",
      "{\"a\" 1}",
      "{\"a\":1 \"b\":2}",
      "{1:2}",
      "{a:1}",
      "{\"a\":1]",
      "[1}",
      "[]]",
      "{}}",
      "[] []",
      "tru",
      "truee",
      "nul",
      "nulll",
      "True",
      "[true false]",
      "[null,]",
      "\"a\" \"b\"",
      "1 2",
      "\xEF\xBB\xBF{}",
      "\xEF\xBB{}",
      std::string("[1]\0", 4),
      std::string("\0[1]", 4),
      "[1]\x7F",
      "{\"a\":1,\"a\":2}",
      "{\"\":0,\"\":1}",
      "[\"unterminated]",
      "{\"a\":\"b}",
      std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']'),
      std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']'),
      std::string(kMaxDepth, '[') + "{}" + std::string(kMaxDepth, ']'),
      std::string(kMaxDepth - 1, '[') + "{}" + std::string(kMaxDepth - 1, ']'),
      std::string(kMaxDepth, '[') + std::string(kMaxDepth - 1, ']'),
  };
  for (const auto& text : texts) EXPECT_AGREES(text);
}

// Random documents, written with random spacing, then damaged at random: cut, a byte changed,
// a byte inserted or removed. A fixed seed keeps every run the same.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  // Each call goes on from the random state the earlier calls left, so adding or removing one draw
  // anywhere in the class changes all later documents of the run.
  std::string Document() {
    std::string out;
    value(out, 0);
    return out;
  }

  // Applies one damage to its own copy. The result may still be valid JSON, or even unchanged when
  // the drawn byte equals the old one, so a caller can ask for agreement but not for refusal.
  std::string Damaged(std::string text) {
    if (text.empty()) return text;
    // The position lies inside the text, which is why an empty text returns first. A cut therefore
    // drops at least the last byte and may leave nothing.
    const std::size_t at = pick(text.size());
    switch (pick(4)) {
      case 0:
        text.resize(at);
        break;
      case 1:
        text[at] = kBytes[pick(kBytes.size())];
        break;
      case 2:
        text.insert(at, 1, kBytes[pick(kBytes.size())]);
        break;
      default:
        text.erase(at, 1);
        break;
    }
    return text;
  }

 private:
  // The view ends at the first zero byte of the literal, so a zero cannot be added this way. A hex
  // digit written straight after \xFF would be read as part of that escape; the slash ends it.
  static constexpr std::string_view kBytes = "{}[]:,\"\\ 0123456789-+.eEtrufalsn\x01\x7F\x80\xBF\xC3\xE2\xF0\xFF/u";

  // Gives an index from 0 to n - 1. n must not be 0: n - 1 would wrap round to the largest size.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  void space(std::string& out) {
    static constexpr std::string_view kSpace[] = {"", "", "", " ", "\n", "\t", "\r\n  "};
    out += kSpace[pick(std::size(kSpace))];
  }

  void string(std::string& out) {
    // Each piece is complete on its own, so any sequence of them is a valid string. The surrogate
    // pair is one piece for that reason; split in two, it would produce lone surrogates.
    static constexpr std::string_view kPieces[] = {"a",
                                                   "concept",
                                                   " ",
                                                   "\\\"",
                                                   "\\\\",
                                                   "\\/",
                                                   "\\n",
                                                   "\\t",
                                                   "\\u00e9",
                                                   "\\u20AC",
                                                   "\\ud83d\\ude00",
                                                   "\\u0000",
                                                   "\xC3\xA9",
                                                   "\xE2\x82\xAC",
                                                   "\xF0\x9F\x98\x80",
                                                   "<&>",
                                                   "\xE2\x80\xA8",
                                                   "0",
                                                   "'"};
    out += '"';
    // Zero to five pieces, so empty strings and empty or repeated member names occur too.
    const std::size_t n = pick(6);
    for (std::size_t i = 0; i < n; ++i) out += kPieces[pick(std::size(kPieces))];
    out += '"';
  }

  void number(std::string& out) {
    // Each entry must be valid and fit a double, since the random test expects every undamaged
    // document to be accepted.
    static constexpr std::string_view kNumbers[] = {"0",
                                                    "-0",
                                                    "1",
                                                    "-1",
                                                    "42",
                                                    "0.5",
                                                    "-2.25",
                                                    "1e3",
                                                    "1E-3",
                                                    "6.02e+23",
                                                    "1.0",
                                                    "0.000",
                                                    "0.001",
                                                    "123456",
                                                    "-999",
                                                    "1e-7",
                                                    "9007199254740993",
                                                    "18446744073709551615",
                                                    "18446744073709551616",
                                                    "-9223372036854775808",
                                                    "-9223372036854775809",
                                                    "3.14159265358979"};
    out += kNumbers[pick(std::size(kNumbers))];
  }

  void value(std::string& out, int depth) {
    // From depth 5 on only kinds 0 to 4 are drawn, which are scalars; above that 5 is an array and
    // 6 an object. This ends the recursion: containers lie at depths 0 to 4 with at most four
    // entries each, so a document holds at most 4^5 = 1024 scalars beside its names.
    const std::size_t kind = depth >= 5 ? pick(5) : pick(7);
    switch (kind) {
      case 0:
      case 4:  // strings twice as often
        string(out);
        return;
      case 1:
        number(out);
        return;
      case 2:
        out += std::string_view(pick(2) ? "true" : "false");
        return;
      case 3:
        out += "null";
        return;
      case 5: {
        out += '[';
        const std::size_t n = pick(5);
        for (std::size_t i = 0; i < n; ++i) {
          if (i > 0) out += ',';
          space(out);
          value(out, depth + 1);
          space(out);
        }
        out += ']';
        return;
      }
      default: {
        out += '{';
        const std::size_t n = pick(5);
        for (std::size_t i = 0; i < n; ++i) {
          if (i > 0) out += ',';
          space(out);
          string(out);
          space(out);
          out += ':';
          space(out);
          value(out, depth + 1);
        }
        // Space after a value in an object comes only from here, behind the last member; an object
        // with no members gets it between its braces.
        space(out);
        out += '}';
        return;
      }
    }
  }

  std::mt19937 random_;
};

TEST(JsonDocumentParse, AgreesOnRandomAndDamagedDocuments) {
  Generator generate(20261216);
  int accepted = 0;
  // Each document is compared once as written and three times damaged, 12,000 texts in all. Each
  // damaged copy starts from the intact text, so damages do not add up.
  for (int i = 0; i < 3000; ++i) {
    const std::string text = generate.Document();
    ASSERT_EQ(disagreement(text), "") << shown(text);
    // Counted because agreement alone would also hold if all three parsers refused a valid
    // document.
    accepted += ParseDocument(text).has_value() ? 1 : 0;
    for (int d = 0; d < 3; ++d) {
      const std::string damaged = generate.Damaged(text);
      ASSERT_EQ(disagreement(damaged), "") << shown(damaged);
    }
  }
  // The generator writes valid documents; only their damaged copies may fail.
  EXPECT_EQ(accepted, 3000);
}

TEST(JsonDocumentParse, StringsOfAShortTextOutliveTheCallersString) {
  // A short text lives inside the std::string object; the document must not point there.
  for (std::string text : {std::string(R"("abc")"), std::string(R"({"k":"v"})"), std::string(R"(["x","y"])")}) {
    // The expected text is saved first, because a successful parse takes the caller's string over.
    const std::string expected = text;
    auto doc = ParseDocumentFrom(text);
    ASSERT_TRUE(doc.has_value());
    // Overwrites the string object with other bytes. A document still pointing into it would now
    // be written out with these.
    text.assign("###############");
    EXPECT_EQ(WriteCompact(doc->root()), expected);
  }
}

// A text of a megabyte or more is checked first and given back to the system behind the parser
// while its document is built. What it is built into is what the reference reads, and a text
// that is refused, wherever its fault lies, keeps every byte for the caller's message.
TEST(JsonDocumentParse, LargeTextsAgreeAndKeepTheirBytesWhenRefused) {
  std::string whole = "[";
  for (int i = 0; whole.size() < (std::size_t{3} << 20); ++i) {
    if (i > 0) whole += ',';
    whole += R"({"cui":"C)" + std::to_string(i) + R"(","text":"l\u00e9sion \"n\" \ud83d\ude00","begin":)" +
             std::to_string(i) + R"(,"score":0.)" + std::to_string(i % 1000) + R"(,"neg":-)" + std::to_string(i) +
             R"(,"flags":[true,false,null],"source":"umls","raw":"lÃ©sion ð of the left lobe","z":{}})";
  }
  whole += "]";
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string body = whole.substr(0, whole.size() - 1);
  const std::vector<Case> cases = {
      {"whole", whole},
      {"unclosed at the end", body},
      {"a stray comma at the end", body + ",]"},
      {"a lone surrogate at the end", body + R"(,"\ud800"])"},
      {"a number no double holds at the end", body + ",1e400]"},
      {"a damaged first byte", "x" + whole.substr(1)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(disagreement(c.text), "") << c.name;
    std::string text = c.text;
    auto doc = ParseDocumentFrom(text);
    if (doc) {
      EXPECT_TRUE(text.empty()) << c.name;
      Arena arena;
      const auto reference = ParseWithReference(c.text, arena);
      ASSERT_TRUE(reference.has_value()) << c.name;
      EXPECT_TRUE(Equal(doc->root(), *reference)) << c.name;
    } else {
      EXPECT_TRUE(text == c.text) << c.name << ": the refused text changed";
    }
  }
  std::string text = whole;
  EXPECT_TRUE(ParseDocumentFrom(text).has_value());
}

}  // namespace
}  // namespace vexa::platform::json
