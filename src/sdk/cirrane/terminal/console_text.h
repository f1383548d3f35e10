// Text that came from a service, made safe to show on a console.
#pragma once

#include <string>
#include <string_view>

namespace vexa::sdk::cirrane::terminal {

// The text with every control character other than line feed and tab escaped: C0 controls and
// DEL as \x1b, C1 controls (U+0080 to U+009F) as \u009b. Such characters in an answer could
// otherwise move the cursor, clear the screen or retitle the window of the user's console.
std::string EscapeControls(std::string_view text);

// Whether standard output and standard error are consoles: service text written there is
// escaped, while pipes and files get the exact bytes. Set once at start-up from the streams.
void InitConsoleText();
// Replaces what InitConsoleText found (tests only).
void SetConsoleStreams(bool out, bool err);
bool OutputIsConsole();
bool ErrorOutputIsConsole();

}  // namespace vexa::sdk::cirrane::terminal
