/*
 * Measures UTF-8 text in terminal columns. DisplayWidth decodes the text and adds up
 * CodePointWidth, which asks utf8proc for category and width and a table for the ambiguous ranges.
 * ConsoleWidthOptions derives the setting for those from the console's output code page.
 */
#include "platform/unicode/width.h"

#include <algorithm>
#include <iterator>

#include <utf8proc.h>

#include "platform/os/code_page.h"

namespace vexa::platform::unicode {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// The ranges must be in ascending order and must not overlap, because isAmbiguous runs a binary
// search on their first values.
constexpr Range kAmbiguous[] = {
#include "platform/unicode/ambiguous_table.inc"
};

bool isAmbiguous(char32_t cp) {
  // Finds the first range that starts after cp; only the range before it can contain cp, and at
  // the beginning of the table there is none.
  const auto* it = std::upper_bound(std::begin(kAmbiguous), std::end(kAmbiguous), cp,
                                    [](char32_t value, const Range& r) { return value < r.first; });
  if (it == std::begin(kAmbiguous)) return false;
  --it;
  return cp <= it->last;
}

}  // namespace

int CodePointWidth(char32_t codePoint, WidthOptions options) {
  if (codePoint > 0x10FFFF) return 0;
  const auto cp = static_cast<utf8proc_int32_t>(codePoint);
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_CN:  // unassigned
    case UTF8PROC_CATEGORY_CC:  // controls
    case UTF8PROC_CATEGORY_CF:  // format characters (soft hyphen, zero-width space, BOM)
    case UTF8PROC_CATEGORY_CS:  // surrogates
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_MN:  // combining marks stand on the preceding character
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
      return 0;
    case UTF8PROC_CATEGORY_CO:
      return options.ambiguousIsWide ? 2 : 1;
    default:
      break;
  }
  if (utf8proc_charwidth(cp) >= 2) return 2;
  if (options.ambiguousIsWide && isAmbiguous(codePoint)) return 2;
  return 1;
}

std::size_t DisplayWidth(std::string_view text, WidthOptions options) {
  std::size_t width = 0;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    // Plain ASCII needs no table look-up.
    if (*bytes >= 0x20 && *bytes < 0x7F) {
      ++width;
      ++bytes;
      --left;
      continue;
    }
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(bytes, left, &cp);
    // Stepping over a single byte keeps the loop moving and lets decoding resume at the next one,
    // so two stray bytes count as two replacement characters.
    if (n <= 0) {
      cp = 0xFFFD;
      n = 1;
    }
    width += static_cast<std::size_t>(CodePointWidth(static_cast<char32_t>(cp), options));
    bytes += n;
    left -= n;
  }
  return width;
}

bool IsEastAsianCodePage(unsigned codePage) {
  switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 51932:
      return true;
    default:
      return false;
  }
}

WidthOptions ConsoleWidthOptions() {
  // The static is initialized on the first call, so a later change of the console's code page has
  // no effect.
  static const WidthOptions options{IsEastAsianCodePage(os::ConsoleOutputCodePage())};
  return options;
}

}  // namespace vexa::platform::unicode
