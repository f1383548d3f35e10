#include "platform/os/console_input.h"

#include <atomic>

#include "platform/text/text.h"

namespace vexa::platform::os::console {
namespace {

// The read in progress, for the interrupt: its mode to put back. The interrupt comes on a thread
// of its own, so both are atomic.
std::atomic<bool> gReading{false};
std::atomic<std::uint32_t> gRemembered{0};

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD, as the system's own
// conversion makes it.
std::string utf8(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t code = units[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    text::AppendUtf8(out, code);
  }
  return out;
}

}  // namespace

Result<std::string> ReadLine(Calls& calls, bool echo) {
  std::uint32_t remembered = 0;
  if (!calls.GetMode(remembered)) return Fail("reading the console mode failed");
  gRemembered = remembered;
  gReading = true;  // before the mode changes: an interrupt from now on puts it back
  struct ReadingFlag {
    ~ReadingFlag() { gReading = false; }
  } reading;
  const std::uint32_t mode =
      (remembered & ~kEchoInput) | kProcessedInput | kLineInput | (echo ? kEchoInput : std::uint32_t{0});
  if (!calls.SetMode(mode)) return Fail("switching the console to line input failed");
  std::u16string line;
  Result<std::string> result;
  char16_t buffer[256];
  for (;;) {
    std::size_t got = 0;
    if (!calls.Read(buffer, std::size(buffer), got)) {
      result = Fail("reading from the console failed");
      break;
    }
    if (got == 0) {
      result = line.empty() ? Result<std::string>(Fail(kEndOfInput)) : Result<std::string>(utf8(line));
      break;
    }
    line.append(buffer, got);
    if (const auto end = line.find(u'\n'); end != std::u16string::npos) {
      line.resize(end);
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      // Ctrl-Z at the start of a line is how the console says the input has ended.
      result = line == u"\x1a" ? Result<std::string>(Fail(kEndOfInput)) : Result<std::string>(utf8(line));
      break;
    }
  }
  calls.SetMode(remembered);
  return result;
}

bool OnInterrupt(Calls& calls) {
  if (gReading) {
    calls.SetMode(gRemembered);
    calls.RestoreColors();
    calls.Exit(2);
  }
  calls.RestoreColors();
  return false;
}

}  // namespace vexa::platform::os::console

#ifndef _WIN32

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexa::platform::os {
namespace {

// What the signal handler needs, in storage it may touch: the mode to put back.
struct termios gRemembered;

extern "C" void restoreAndExit(int) {
  // Only async-signal-safe calls here.
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gRemembered);
  ::_exit(2);
}

// Installs the handler for the interrupt and termination signals while alive; puts the previous
// dispositions back when it ends.
class SignalGuard {
 public:
  SignalGuard() {
    struct sigaction action {};
    action.sa_handler = &restoreAndExit;
    ::sigemptyset(&action.sa_mask);
    ::sigaddset(&action.sa_mask, SIGINT);
    ::sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGTERM, &action, &previousTerm_);
  }
  ~SignalGuard() {
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

}  // namespace

bool StdinIsConsole() {
  struct termios mode {};
  return ::tcgetattr(STDIN_FILENO, &mode) == 0;
}

Result<std::string> ReadConsoleLineNoEcho() {
  struct termios remembered {};
  if (::tcgetattr(STDIN_FILENO, &remembered) != 0) {
    return Fail(std::string("reading the console mode: ") + std::strerror(errno));
  }
  gRemembered = remembered;
  SignalGuard signals;  // before echo goes off: a signal from now on restores the mode

  struct termios silent = remembered;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  silent.c_lflag |= ICANON | ISIG;
  silent.c_iflag |= ICRNL;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &silent) != 0) {
    return Fail(std::string("switching console echo off: ") + std::strerror(errno));
  }

  std::string line;
  Result<std::string> result;
  for (;;) {
    char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = Fail(std::string("read: ") + std::strerror(errno));
      break;
    }
    if (n == 0) {
      result = line.empty() ? Result<std::string>(Fail(kEndOfInput)) : Result<std::string>(line);
      break;
    }
    if (byte == '\n') {
      result = line;
      break;
    }
    if (byte == '\r') continue;
    if (byte == '\b') {
      if (!line.empty()) line.pop_back();
      continue;
    }
    line += byte;
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &remembered);
  return result;
}

}  // namespace vexa::platform::os

#endif
