#include "platform/os/console_input.h"

#ifdef _WIN32

// The Windows console (mode switch and control handler) lives beside this file once that side
// is built; until then no console is reported, so prompts read standard input as a stream.
namespace vexa::platform::os {

bool StdinIsConsole() {
  return false;
}

Result<std::string> ReadConsoleLineNoEcho() {
  return Fail("reading from the console without echo is not supported on this system");
}

}  // namespace vexa::platform::os

#else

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
