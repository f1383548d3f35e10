// Case, white space, joining, UTF-8 validity and encoding, hex digits and Base64.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/text.h"

namespace vexa::platform::text {
namespace {

// Bytes from 0x80 up pass through unchanged, so the UTF-8 text keeps its capitals. The comparison
// takes in the length as well: "iam" is a prefix of "iamx" and still not equal to it.
TEST(Case, OnlyAsciiLettersChange) {
  EXPECT_EQ(ToLower("Content-TYPE: ÄÖ \xC3\x84"), "content-type: ÄÖ \xC3\x84");
  EXPECT_TRUE(EqualsIgnoringCase("BearerToken", "bearertoken"));
  EXPECT_FALSE(EqualsIgnoringCase("iam", "iamx"));
  EXPECT_FALSE(EqualsIgnoringCase("\xC3\x84", "\xC3\xA4"));  // Ä and ä: not ASCII, compared as bytes
}

// TrimRight keeps the blanks in front, so its first row still starts with the blank run. A text of
// blanks alone comes out empty from both functions.
TEST(Space, TrimsTheSixCLocaleBlanksOnly) {
  struct Case {
    std::string in, both, right;
  } cases[] = {
      {" \t\n\v\f\rword \t\n\v\f\r", "word", " \t\n\v\f\rword"},
      {"", "", ""},
      {"   ", "", ""},
      {"a b", "a b", "a b"},
      {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // no-break space is not a blank
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimSpace(c.in), c.both) << c.in;
    EXPECT_EQ(TrimRight(c.in), c.right) << c.in;
  }
}

// An empty item still counts as an item: three items give two separators, hence "a, , c" with
// nothing between the two commas.
TEST(Join, PutsTheSeparatorBetweenItemsOnly) {
  EXPECT_EQ(Join({}, ", "), "");
  EXPECT_EQ(Join({"a"}, ", "), "a");
  EXPECT_EQ(Join({"a", "", "c"}, ", "), "a, , c");
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // é € 😀
      {"\xF4\x8F\xBF\xBF", true},                      // U+10FFFF
      {"\x80", false},                                 // continuation first
      {"\xC0\xAF", false},                             // overlong "/"
      {"\xE0\x80\xAF", false},                         // overlong, three bytes
      {"\xED\xA0\x80", false},                         // surrogate half
      {"\xF4\x90\x80\x80", false},                     // beyond U+10FFFF
      {"\xE2\x82", false},                             // cut short
      {"\xE2\x28\xA1", false},                         // bad continuation
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}

// The rows pair the last code point of one length with the first of the next: 0x7F takes one byte
// and 0x80 two, 0x7FF two and 0x800 three, 0xFFFF three and 0x10000 four.
TEST(Utf8, EncodesEachLengthAtItsLimits) {
  const struct {
    char32_t code;
    // The row for U+0000 is built by count, because a std::string made from the literal "\0" would
    // be empty.
    std::string bytes;
  } cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    // Starting from "x" shows that AppendUtf8 adds to the text and does not replace it.
    std::string out = "x";
    AppendUtf8(out, c.code);
    EXPECT_EQ(out, "x" + c.bytes) << static_cast<std::uint32_t>(c.code);
    EXPECT_TRUE(IsValidUtf8(out));
  }
}

TEST(Hex, ReadsDigitsOfEitherCaseOnly) {
  std::string digits;
  // All 256 byte values are tried, including those that are negative where char is signed. A
  // negative result marks a byte that is no hex digit.
  for (int c = 0; c < 256; ++c) {
    const int value = HexDigitValue(static_cast<char>(c));
    if (value < 0) continue;
    digits += static_cast<char>(c);
    EXPECT_EQ(value, std::stoi(std::string(1, static_cast<char>(c)), nullptr, 16));
  }
  // Bytes are visited in ascending order, which is why the capitals come before the small letters.
  // The one comparison shows both that no digit is missed and that nothing else is accepted.
  EXPECT_EQ(digits, "0123456789ABCDEFabcdef");
}

TEST(Base64, EncodesWithPaddingAndDecodesEachAlphabet) {
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Encode("f"), "Zg==");
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  EXPECT_EQ(Base64Encode("foo"), "Zm9v");
  // The 24 bits split into the values 62, 63, 62, 63, the two places where the standard and the
  // URL alphabets differ.
  EXPECT_EQ(Base64Encode("\xFB\xFF\xBF"), "+/+/");
  EXPECT_EQ(Base64Encode("user:pässword"), "dXNlcjpww6Rzc3dvcmQ=");

  using A = Base64Alphabet;
  struct Case {
    std::string text;
    A alphabet;
    // No value means that the text must be refused, which differs from the empty string that ""
    // decodes to.
    std::optional<std::string> bytes;
  } cases[] = {
      {"Zm8=", A::kStandard, "fo"},           {"Zm8", A::kStandard, "fo"},
      {"+/+/", A::kStandard, "\xFB\xFF\xBF"}, {"-_-_", A::kStandard, std::nullopt},
      {"-_-_", A::kUrl, "\xFB\xFF\xBF"},      {"+/+/", A::kUrl, std::nullopt},
      {"+_-/", A::kEither, "\xFB\xFF\xBF"},   {"Zm=8", A::kEither, std::nullopt},  // padding inside
      {"Zm9vY", A::kEither, std::nullopt},                                         // one character cannot encode a byte
      {"Zm 9v", A::kEither, std::nullopt},    {"", A::kEither, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Decode(c.text, c.alphabet), c.bytes) << c.text;
  // The length is given because the text holds a NUL, at which a plain literal would end.
  const std::string bytes("any \0 bytes\xFF", 12);
  EXPECT_EQ(Base64Decode(Base64Encode(bytes), A::kStandard), bytes);
}

TEST(EchoForms, HoldEveryEncodingAServerMayEchoLongestFirst) {
  const auto forms = EchoForms("CANARY+KEY/84 <x>==");
  const std::vector<std::string> expected = {
      "CANARY+KEY/84 <x>==",
      "CANARY%2BKEY%2F84+%3Cx%3E%3D%3D",    // form rule, blank as "+"
      "CANARY%2bKEY%2f84+%3cx%3e%3d%3d",    // the same with lower-case hex digits
      "CANARY%2BKEY%2F84%20%3Cx%3E%3D%3D",  // form rule, blank as "%20"
      "CANARY+KEY/84%20%3Cx%3E==",          // path rule
      "CANARY+KEY\\/84 <x>==",              // JSON with "\/"
      "CANARY+KEY/84 \\u003cx\\u003e==",    // JSON with HTML escapes
      "Q0FOQVJZK0tFWS84NCA8eD49PQ==",       // Base64
      "Q0FOQVJZK0tFWS84NCA8eD49PQ",         // without padding
  };
  // Only membership is checked here, as forms of equal length may stand in either order.
  for (const auto& form : expected) {
    EXPECT_NE(std::find(forms.begin(), forms.end(), form), forms.end()) << form;
  }
  // Longest first matters where one form begins another: a search in list order meets "YWJjZA=="
  // before "YWJjZA" and so takes the padding too. Counting from the second form on still finds a
  // duplicate of the first.
  for (std::size_t i = 1; i < forms.size(); ++i) {
    EXPECT_GE(forms[i - 1].size(), forms[i].size());
    EXPECT_EQ(std::count(forms.begin(), forms.end(), forms[i]), 1) << forms[i];
  }
  // A secret without anything to encode has only its Base64 forms besides itself.
  EXPECT_EQ(EchoForms("abcd"), (std::vector<std::string>{"YWJjZA==", "YWJjZA", "abcd"}));
}

}  // namespace
}  // namespace vexa::platform::text
