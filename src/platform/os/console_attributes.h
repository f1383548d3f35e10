// Colour escape sequences turned into console text attributes, for Windows consoles that do not
// interpret escape sequences themselves. Plain data, so it is the same on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexa::platform::os {

// The console's attribute bits (foreground in the low four bits, background in the next four).
inline constexpr uint16_t kAttrBlue = 0x1, kAttrGreen = 0x2, kAttrRed = 0x4, kAttrIntense = 0x8;
inline constexpr uint16_t kAttrForeground = 0x0f, kAttrBackground = 0xf0;

// Length of a control sequence ("ESC [", parameter bytes, one final byte) starting at text[at];
// 0 when none starts there or it is cut off. `params` receives the parameter bytes and `final`
// the final byte.
size_t ControlSequenceAt(std::string_view text, size_t at, std::string_view& params, char& final);

// The attributes after the select-graphic-rendition parameters `params` ("31;1", "0", "").
// `defaults` are the console's attributes when the program started: reset returns to them.
// Unknown parameters change nothing.
uint16_t ApplyGraphicRendition(std::string_view params, uint16_t current, uint16_t defaults);

}  // namespace vexa::platform::os
