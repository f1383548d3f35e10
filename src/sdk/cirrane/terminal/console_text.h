// Text that came from a service, made safe to show on a console.
#pragma once

#include <string>
#include <string_view>

namespace vexa::sdk::cirrane::terminal {

// The text with every control character other than line feed and tab escaped (see
// platform::os::EscapeControls).
std::string EscapeControls(std::string_view text);

// Whether standard output and standard error are consoles: service text written there is
// escaped, while pipes and files get the exact bytes. Set once at start-up from the streams.
void InitConsoleText();
// Replaces what InitConsoleText found (tests only).
void SetConsoleStreams(bool out, bool err);
bool OutputIsConsole();
bool ErrorOutputIsConsole();

}  // namespace vexa::sdk::cirrane::terminal
