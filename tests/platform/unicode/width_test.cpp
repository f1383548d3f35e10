/*
 * Checks how many console columns a UTF-8 text takes under two settings: by default characters of
 * ambiguous width take one column, with WidthOptions{true} they take two. One table runs each text
 * through both settings. A second test fixes which code page numbers count as East Asian.
 */
#include <gtest/gtest.h>

#include "platform/unicode/width.h"

namespace vexa::platform::unicode {
namespace {

TEST(DisplayWidth, CountsColumnsByEastAsianWidthAndCategory) {
  struct Case {
    const char* name;
    std::string text;
    size_t narrow;  // ambiguous characters narrow
    size_t wide;    // East Asian console
  } cases[] = {
      {"ascii", "abc", 3, 3},
      {"empty", "", 0, 0},
      {"fullwidth letters", "\xEF\xBC\xA1\xEF\xBC\xA2", 4, 4},  // U+FF21 U+FF22
      {"cjk ideographs", "\xE6\xBC\xA2\xE5\xAD\x97", 4, 4},     // U+6F22 U+5B57
      {"combining accent counts its base only", "e\xCC\x81", 1, 1},
      {"control characters", "\x01\t\x7F", 0, 0},
      {"zero width space and soft hyphen", "\xE2\x80\x8B\xC2\xAD", 0, 0},
      {"unassigned code point", "\xCD\xB8", 0, 0},  // U+0378
      {"ambiguous plus-minus", "\xC2\xB1", 1, 2},
      {"private use", "\xEE\x80\x80", 1, 2},  // U+E000
      {"invalid byte is one replacement character", "\xFF", 1, 2},
      {"truncated sequence: one replacement per byte",
       "\xE6\xBC"
       "a",
       3, 5},
      {"u-umlaut and sharp s are ambiguous",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       5, 7},
  };
  // In the truncated row the bytes E6 and BC each become a replacement character of ambiguous
  // width, and "a" follows: 1 + 1 + 1 = 3 columns narrow, 2 + 2 + 1 = 5 wide.
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayWidth(c.text), c.narrow) << c.name;
    EXPECT_EQ(DisplayWidth(c.text, WidthOptions{true}), c.wide) << c.name;
  }
}

TEST(DisplayWidth, EastAsianCodePagesMakeAmbiguousCharactersWide) {
  for (unsigned cp : {932u, 936u, 949u, 950u, 51932u}) EXPECT_TRUE(IsEastAsianCodePage(cp)) << cp;
  for (unsigned cp : {0u, 437u, 1252u, 65001u, 933u}) EXPECT_FALSE(IsEastAsianCodePage(cp)) << cp;
}

}  // namespace
}  // namespace vexa::platform::unicode
