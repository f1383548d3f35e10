/*
 * Finds terminal control sequences in text and folds their colour parameters into a Windows
 * console attribute word. ControlSequenceAt measures a sequence and cuts out its parameters;
 * ApplyGraphicRendition works through such parameters from left to right. Neither keeps state, so
 * the caller holds the current attributes between calls and has to check itself that the final
 * byte is the one for colours.
 */
#include "platform/os/console_attributes.h"

namespace vexa::platform::os {
namespace {

// Escape-sequence colour order (black, red, green, yellow, blue, magenta, cyan, white) to the
// console's red, green and blue bits.
constexpr uint16_t kColorBits[8] = {
    0,
    kAttrRed,
    kAttrGreen,
    kAttrRed | kAttrGreen,
    kAttrBlue,
    kAttrRed | kAttrBlue,
    kAttrGreen | kAttrBlue,
    kAttrRed | kAttrGreen | kAttrBlue,
};

}  // namespace

size_t ControlSequenceAt(std::string_view text, size_t at, std::string_view& params, char& final) {
  if (at + 1 >= text.size() || text[at] != '\x1b' || text[at + 1] != '[') return 0;
  size_t i = at + 2;
  while (i < text.size() && text[i] >= 0x30 && text[i] <= 0x3f) ++i;  // parameter bytes
  if (i >= text.size() || text[i] < 0x40 || text[i] > 0x7e) return 0;
  // For ESC [31m this yields the params 31, the final byte m and the length 5. params points into
  // text and must not outlive it.
  params = text.substr(at + 2, i - (at + 2));
  final = text[i];
  return i + 1 - at;
}

uint16_t ApplyGraphicRendition(std::string_view params, uint16_t current, uint16_t defaults) {
  uint16_t attributes = current;
  size_t start = 0;
  for (;;) {
    const size_t end = params.find(';', start);
    const std::string_view item = params.substr(start, end == std::string_view::npos ? params.npos : end - start);
    int code = 0;  // an empty parameter means 0
    bool valid = item.size() <= 3;
    for (char c : item) {
      if (c < '0' || c > '9') valid = false;
      code = code * 10 + (c - '0');
    }
    if (valid) {
      if (code == 0) {
        attributes = defaults;
      } else if (code == 1) {
        attributes |= kAttrIntense;
      } else if (code == 22) {
        attributes = static_cast<uint16_t>((attributes & ~kAttrIntense) | (defaults & kAttrIntense));
      } else if (code >= 30 && code <= 37) {
        // Keeps the intense bit, so 1;31 and 31;1 end alike: from 0x07, red alone gives 0x04, and
        // with intensity 0x0c.
        attributes = static_cast<uint16_t>((attributes & ~(kAttrForeground & ~kAttrIntense)) | kColorBits[code - 30]);
      } else if (code == 39) {
        attributes = static_cast<uint16_t>((attributes & ~kAttrForeground) | (defaults & kAttrForeground));
      } else if (code >= 40 && code <= 47) {
        // 44 selects blue, 0x1, which the shift moves into the background bits as 0x10.
        attributes = static_cast<uint16_t>((attributes & ~kAttrBackground) | (kColorBits[code - 40] << 4));
      } else if (code == 49) {
        attributes = static_cast<uint16_t>((attributes & ~kAttrBackground) | (defaults & kAttrBackground));
      } else if (code >= 90 && code <= 97) {
        attributes = static_cast<uint16_t>((attributes & ~kAttrForeground) | kColorBits[code - 90] | kAttrIntense);
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return attributes;
}

}  // namespace vexa::platform::os
