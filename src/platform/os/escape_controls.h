// Text from elsewhere made safe to show on a console.
#pragma once

#include <string>
#include <string_view>

namespace vexa::platform::os {

// The text with every control character other than line feed and tab escaped: C0 controls and
// DEL as \x1b, C1 controls (U+0080 to U+009F) as \u009b. Such characters in an answer could
// otherwise move the cursor, clear the screen or retitle the window of the user's console.
std::string EscapeControls(std::string_view text);

}  // namespace vexa::platform::os
