// The character rules of the YAML emitter: which bytes form line breaks, blanks and printable
// characters, and what a text's characters allow of each scalar style.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vexa::platform::yaml::text {

// The byte at `i`, or NUL past the end (the text is read as NUL-terminated).
inline unsigned char byteAt(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

inline std::size_t widthOf(unsigned char lead) {
  if ((lead & 0x80) == 0x00) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Well-formed in the emitter's sense: lead and continuation bytes fit and no code point is
// written longer than needed (surrogates and values past U+10FFFF are let through).
bool ValidUtf8(std::string_view s);

// CR, LF, NEL, LS or PS at `i`.
inline bool isBreakAt(std::string_view s, std::size_t i) {
  const unsigned char b = byteAt(s, i);
  if (b == '\n' || b == '\r') return true;
  if (b == 0xC2) return byteAt(s, i + 1) == 0x85;
  if (b == 0xE2) {
    const unsigned char b2 = byteAt(s, i + 2);
    return byteAt(s, i + 1) == 0x80 && (b2 == 0xA8 || b2 == 0xA9);
  }
  return false;
}

// Blank, line break or NUL (also past the end).
inline bool isBlankzAt(std::string_view s, std::size_t i) {
  const unsigned char b = byteAt(s, i);
  return b == ' ' || b == '\t' || b == 0 || isBreakAt(s, i);
}

inline bool isBomAt(std::string_view s, std::size_t i) {
  return byteAt(s, i) == 0xEF && byteAt(s, i + 1) == 0xBB && byteAt(s, i + 2) == 0xBF;
}

// LF, printable ASCII, and the printable ranges of the BMP (no C1 controls, surrogates, BOM,
// U+FFFE or U+FFFF). Characters beyond the BMP are not printable here and get escaped.
inline bool isPrintableAt(std::string_view s, std::size_t i) {
  const unsigned char b = byteAt(s, i);
  if (b == 0x0A || (b >= 0x20 && b <= 0x7E)) return true;
  if (b == 0xC2) return byteAt(s, i + 1) >= 0xA0;
  if (b > 0xC2 && b < 0xED) return true;
  if (b == 0xED) return byteAt(s, i + 1) < 0xA0;
  if (b == 0xEE) return true;
  if (b == 0xEF) {
    const unsigned char b1 = byteAt(s, i + 1);
    const unsigned char b2 = byteAt(s, i + 2);
    return !(b1 == 0xBB && b2 == 0xBF) && !(b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF));
  }
  return false;
}

// Classes of ASCII bytes, looked up once per byte on the common paths.
enum : std::uint8_t {
  kQuiet = 1,   // every writer copies it as it is (no blank, break, quote, backslash or control)
  kMiddle = 2,  // past the first character it restricts no style (visible, not ':' or '#')
};

constexpr auto kByteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (int b = 0x21; b < 0x7F; ++b) {
    if (b != '\'' && b != '"' && b != '\\') classes[b] |= kQuiet;
    if (b != ':' && b != '#') classes[b] |= kMiddle;
  }
  return classes;
}();

inline bool isQuietMiddle(unsigned char b) {
  return (kByteClasses[b] & kMiddle) != 0;
}

inline bool isQuietAscii(unsigned char b) {
  return (kByteClasses[b] & kQuiet) != 0;
}

// Which block-context styles can carry the text unchanged.
struct Analysis {
  bool multiline = false;
  bool lineFeed = false;
  bool plainAllowed = true;
  bool singleQuotedAllowed = true;
  bool blockAllowed = true;
};

// The analysis of a non-empty text that is valid UTF-8.
Analysis AnalyzeValid(std::string_view s);
// The analysis of any text, or nothing when it is not UTF-8.
std::optional<Analysis> Analyze(std::string_view s);

}  // namespace vexa::platform::yaml::text
