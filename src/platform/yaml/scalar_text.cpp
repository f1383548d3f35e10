/*
 * Finds out which YAML scalar styles can carry a text, in one pass over its bytes. Analyze is the
 * way in: it answers empty text and ordinary ASCII text at once, and hands the rest to
 * AnalyzeValid only after ValidUtf8 has accepted it. That order matters, because the walk advances
 * by the width its lead byte announces, and a bad lead byte has width 0. The walk gathers facts
 * about blanks, breaks and indicators, and only at the end do these withdraw permissions, which
 * all start out granted.
 */
#include "platform/yaml/scalar_text.h"

namespace vexa::platform::yaml::text {
namespace {

// True for the common text that nothing restricts: it starts with a letter or digit, holds only
// visible ASCII other than ':' and '#' and blanks, and does not end with a blank.
bool isUnrestricted(std::string_view s) {
  // Reads the first byte unchecked, so the text must not be empty; Analyze deals with that case
  // beforehand.
  const auto first = static_cast<unsigned char>(s[0]);
  if (!(((first | 0x20) >= 'a' && (first | 0x20) <= 'z') || (first >= '0' && first <= '9'))) return false;
  if (s.back() == ' ') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (!isQuietMiddle(b) && b != ' ') return false;
  }
  return true;
}

}  // namespace

bool ValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t width = widthOf(lead);
    // A sequence cut off by the end of the text fails here, before its missing bytes are read. The
    // subtraction cannot wrap, since i is below the size.
    if (width == 0 || width > s.size() - i) return false;
    // Keeps the lead byte's payload bits; each continuation byte adds six more. For C3 A9 this
    // gives 3, then 3 * 64 + 41 = 233, which is U+00E9.
    std::uint32_t value = width == 2 ? (lead & 0x1F) : width == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < width; ++k) {
      const auto octet = static_cast<unsigned char>(s[i + k]);
      if ((octet & 0xC0) != 0x80) return false;
      value = (value << 6) + (octet & 0x3F);
    }
    // Refuses overlong forms: C0 80 decodes to 0, which fits in one byte.
    if ((width == 2 && value < 0x80) || (width == 3 && value < 0x800) || (width == 4 && value < 0x10000)) return false;
    i += width;
  }
  return true;
}

Analysis AnalyzeValid(std::string_view s) {
  Analysis result;
  bool indicators = s.starts_with("---") || s.starts_with("...");
  bool lineBreaks = false;
  bool special = false;
  bool leadingSpace = false;
  bool leadingBreak = false;
  bool trailingSpace = false;
  bool trailingBreak = false;
  bool breakSpace = false;
  bool spaceBreak = false;
  bool precededByWhitespace = true;
  // Looks one character ahead of i and must be renewed whenever i moves. The end of the text
  // counts as whitespace, so a lone "-" is an indicator while "-x" is not.
  bool followedByWhitespace = isBlankzAt(s, widthOf(byteAt(s, 0)));
  bool previousSpace = false;
  bool previousBreak = false;

  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Past the first character, a run of visible ASCII other than ':' and '#' changes nothing
    // but the neighbour flags.
    if (i > 0 && isQuietMiddle(c)) {
      std::size_t j = i + 1;
      while (j < s.size() && isQuietMiddle(static_cast<unsigned char>(s[j]))) ++j;
      previousSpace = false;
      previousBreak = false;
      precededByWhitespace = false;
      i = j;
      if (i < s.size()) followedByWhitespace = isBlankzAt(s, i + widthOf(byteAt(s, i)));
      continue;
    }
    if (i == 0) {
      switch (c) {
        case '#':
        case ',':
        case '[':
        case ']':
        case '{':
        case '}':
        case '&':
        case '*':
        case '!':
        case '|':
        case '>':
        case '\'':
        case '"':
        case '%':
        case '@':
        case '`':
          indicators = true;
          break;
        case '?':
        case ':':
        case '-':
          if (followedByWhitespace) indicators = true;
          break;
        default:
          break;
      }
    } else {
      // In "a: b" the colon is followed by a blank and rules out plain style; in "a:b" it does
      // not.
      if (c == ':' && followedByWhitespace) indicators = true;
      if (c == '#' && precededByWhitespace) indicators = true;
    }
    // Tabs and carriage returns count as special too, which leaves only double quotes.
    if (!isPrintableAt(s, i)) special = true;
    const bool isBreak = isBreakAt(s, i);
    const std::size_t width = widthOf(c);
    if (c == ' ') {
      if (i == 0) leadingSpace = true;
      if (i + 1 == s.size()) trailingSpace = true;
      if (previousBreak) breakSpace = true;
      previousSpace = true;
      previousBreak = false;
    } else if (isBreak) {
      lineBreaks = true;
      if (c == '\n') result.lineFeed = true;
      if (i == 0) leadingBreak = true;
      if (i + width == s.size()) trailingBreak = true;
      if (previousSpace) spaceBreak = true;
      previousSpace = false;
      previousBreak = true;
    } else {
      previousSpace = false;
      previousBreak = false;
    }
    precededByWhitespace = isBlankzAt(s, i);
    i += width;
    if (i < s.size()) followedByWhitespace = isBlankzAt(s, i + widthOf(byteAt(s, i)));
  }

  result.multiline = lineBreaks;
  if (leadingSpace || leadingBreak || trailingSpace || trailingBreak) result.plainAllowed = false;
  if (trailingSpace) result.blockAllowed = false;
  // A blank after a break, as in "a\n b", still allows a block style; a blank before a break, as
  // in "a \nb", does not.
  if (breakSpace) {
    result.plainAllowed = false;
    result.singleQuotedAllowed = false;
  }
  if (spaceBreak || special) {
    result.plainAllowed = false;
    result.singleQuotedAllowed = false;
    result.blockAllowed = false;
  }
  if (lineBreaks || indicators) result.plainAllowed = false;
  return result;
}

std::optional<Analysis> Analyze(std::string_view s) {
  if (s.empty()) {
    Analysis result;
    result.blockAllowed = false;
    return result;
  }
  // Needs no UTF-8 check, as only ASCII passes, and the default Analysis is what the full walk
  // would give.
  if (isUnrestricted(s)) return Analysis{};
  if (!ValidUtf8(s)) return std::nullopt;
  return AnalyzeValid(s);
}

}  // namespace vexa::platform::yaml::text
