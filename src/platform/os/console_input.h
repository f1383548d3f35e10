// Reading from the console on standard input: the console test, the line reads of prompts (with
// and without echo), and what an interrupt does while one is waiting.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Whether a console must be read through its own calls to give UTF-8 lines, shown as typed
// (ReadConsoleLine): the Windows console hands out UTF-16; a terminal elsewhere gives the bytes
// of its locale to the standard input stream.
#ifdef _WIN32
inline constexpr bool kConsoleNeedsItsOwnReads = true;
#else
inline constexpr bool kConsoleNeedsItsOwnReads = false;
#endif

// Reads one line from the console on standard input as it is typed and shown, as UTF-8, with the
// rules of ReadConsoleLineNoEcho. Defined only where kConsoleNeedsItsOwnReads is true; elsewhere
// prompts read the stream.
[[nodiscard]] Result<std::string> ReadConsoleLine();

// The Windows console's line input, over a seam of the calls it makes, so that its rules are
// tested on any system.
namespace console {

// The input mode bits that line reads set; an interrupt puts the remembered mode back.
inline constexpr std::uint32_t kProcessedInput = 0x0001;  // Ctrl-C is an interrupt, not a character
inline constexpr std::uint32_t kLineInput = 0x0002;       // reads return whole lines, edited by the console
inline constexpr std::uint32_t kEchoInput = 0x0004;       // what is typed is shown

class Calls {
 public:
  virtual ~Calls() = default;
  virtual bool GetMode(std::uint32_t& mode) = 0;
  virtual bool SetMode(std::uint32_t mode) = 0;
  // Reads what the console has, up to `room` UTF-16 units; a line ends with CR LF. False when
  // the read fails; zero units read means the input has ended.
  virtual bool Read(char16_t* buffer, std::size_t room, std::size_t& got) = 0;
  // Puts the text colours of the output consoles back as the program found them.
  virtual void RestoreColors() = 0;
  [[noreturn]] virtual void Exit(int status) = 0;
};

// Reads one line: switches the input to line mode with or without echo, reads until a line
// feed, puts the remembered mode back, and gives the line as UTF-8 without its CR LF. A line of
// Ctrl-Z alone, or input that ends before any character, fails with kEndOfInput.
[[nodiscard]] Result<std::string> ReadLine(Calls& calls, bool echo);

// What an interrupt (Ctrl-C, Ctrl-Break, the console closing) does. During ReadLine it puts the
// remembered input mode back, restores the colours and ends the process with status 2. At any
// other time it restores the colours and returns false, leaving the end of the process to the
// system.
bool OnInterrupt(Calls& calls);

}  // namespace console

}  // namespace vexa::platform::os
