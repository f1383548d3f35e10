// Reading from the console on standard input: the console test and the no-echo line read that
// password prompts use.
#pragma once

#include <string>

#include "platform/result.h"

namespace vexa::platform::os {

// The text of the error a read reports when the input has ended.
inline constexpr const char* kEndOfInput = "EOF";

// True when standard input is a console: its console mode (terminal attributes) can be read.
bool StdinIsConsole();

// Reads one line from the console on standard input with echo switched off, and switches the
// remembered console mode back on afterwards. From the moment echo is off until the line is
// complete, an interrupt or termination signal restores the remembered mode and ends the process
// with status 2, so that the user's terminal is never left without echo. The line ends at a line
// feed, which is not part of it; carriage returns are dropped and a backspace removes the byte
// before it. The line is not trimmed. Input that ends before any byte fails with kEndOfInput.
[[nodiscard]] Result<std::string> ReadConsoleLineNoEcho();

}  // namespace vexa::platform::os
