#include "platform/yaml/yaml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include <utf8proc.h>

namespace vexa::platform::yaml {
namespace {

// ---- key order ----------------------------------------------------------------------------

// The code point at `at` and its length in bytes; a stray byte stands for itself.
std::pair<char32_t, size_t> codePointAt(std::string_view text, size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {byte, 1};
  utf8proc_int32_t cp = 0;
  const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                              static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
  if (n <= 0) return {byte, 1};
  return {static_cast<char32_t>(cp), static_cast<size_t>(n)};
}

bool isLetter(char32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');  // the common case, without a lookup
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool isDigitByte(char c) {
  return c >= '0' && c <= '9';
}

// Compares two runs of ASCII digits by numeric value without overflowing: -1, 0 or 1.
int compareDigitRuns(std::string_view a, std::string_view b) {
  while (!a.empty() && a.front() == '0') a.remove_prefix(1);
  while (!b.empty() && b.front() == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  // Equal prefixes have equal byte lengths, so one offset walks both keys.
  size_t i = 0;
  while (i < a.size() && i < b.size()) {
    const auto [ac, an] = codePointAt(a, i);
    const auto [bc, bn] = codePointAt(b, i);
    if (ac == bc && an == bn) {
      i += an;
      continue;
    }
    if (ac == bc) return an < bn;  // a stray byte against the same code point well encoded
    const bool aLetter = isLetter(ac);
    const bool bLetter = isLetter(bc);
    if (aLetter && bLetter) return ac < bc;
    if (aLetter || bLetter) return bLetter;
    // Digits are compared as whole numbers, counting the digits both keys share before here.
    size_t start = i;
    while (start > 0 && isDigitByte(a[start - 1])) --start;
    size_t aEnd = i;
    while (aEnd < a.size() && isDigitByte(a[aEnd])) ++aEnd;
    size_t bEnd = i;
    while (bEnd < b.size() && isDigitByte(b[bEnd])) ++bEnd;
    if (const int order = compareDigitRuns(a.substr(start, aEnd - start), b.substr(start, bEnd - start)); order != 0) {
      return order < 0;
    }
    if (aEnd != bEnd) return aEnd < bEnd;
    return ac < bc;
  }
  // A key that is a prefix of the other sorts first.
  return a.size() < b.size();
}

std::string FormatShortestG(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "+Inf";
  // %g writes the digits in fixed notation when the decimal exponent of the shortest digits is
  // -4 to 5. That exponent follows from the value alone: at or above the double nearest 1e-4 the
  // shortest digits are at least 1e-4 (that double is above 1e-4), below it they are less; 1e6
  // is a double itself, so anything below it has shortest digits below it.
  const double magnitude = std::fabs(value);
  const bool fixed = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e6);
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 fixed ? std::chars_format::fixed : std::chars_format::scientific);
  if (ec != std::errc()) return "0";
  return std::string(buffer, static_cast<size_t>(end - buffer));
}

Result<std::string> FromJson(std::string_view jsonText) {
  auto parsed = json::ParseDocument(std::string(jsonText));
  if (!parsed) return std::unexpected(parsed.error());
  return Write(parsed->root());
}

}  // namespace vexa::platform::yaml
