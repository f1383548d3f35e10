// Display width of text in terminal columns, by the Unicode East Asian Width property.
#pragma once

#include <cstddef>
#include <string_view>

namespace vexa::platform::unicode {

struct WidthOptions {
  // East Asian Ambiguous and private-use characters take two columns (consoles with an East
  // Asian code page draw them wide).
  bool ambiguousIsWide = false;
};

// Columns of one code point: 0 for non-printing characters (controls, format characters, line
// and paragraph separators), combining marks and unassigned code points; 2 for Wide and
// Fullwidth; 2 for Ambiguous and private use when the options say so; 1 otherwise.
int CodePointWidth(char32_t codePoint, WidthOptions options = {});

// The sum over the text's code points. A byte that does not start a valid UTF-8 sequence counts
// as one U+FFFD replacement character.
std::size_t DisplayWidth(std::string_view text, WidthOptions options = {});

// True for the East Asian console code pages 932, 936, 949, 950 and 51932.
bool IsEastAsianCodePage(unsigned codePage);

// The options for this process's console, decided once.
WidthOptions ConsoleWidthOptions();

}  // namespace vexa::platform::unicode
