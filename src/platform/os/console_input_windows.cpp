// The Windows console on standard input: its mode tells a console from a pipe or a file, lines
// are read as UTF-16 through the console's own read, and a control handler keeps an interrupt
// from leaving the console without echo or in the program's colours.
#include <windows.h>

#include "platform/os/console_input.h"
#include "platform/os/internal.h"

namespace vexa::platform::os {
namespace {

class WindowsConsole final : public console::Calls {
 public:
  bool GetMode(std::uint32_t& mode) override {
    DWORD value = 0;
    if (::GetConsoleMode(input(), &value) == 0) return false;
    mode = value;
    return true;
  }
  bool SetMode(std::uint32_t mode) override { return ::SetConsoleMode(input(), mode) != 0; }
  bool Read(char16_t* buffer, std::size_t room, std::size_t& got) override {
    DWORD read = 0;
    if (::ReadConsoleW(input(), buffer, static_cast<DWORD>(room), &read, nullptr) == 0) return false;
    got = read;
    return true;
  }
  void RestoreColors() override { internal::RestoreConsoles(); }
  [[noreturn]] void Exit(int status) override { ::ExitProcess(static_cast<UINT>(status)); }

 private:
  static HANDLE input() { return ::GetStdHandle(STD_INPUT_HANDLE); }
};

WindowsConsole& theConsole() {
  static WindowsConsole* const instance = new WindowsConsole();  // used until the process ends
  return *instance;
}

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      return console::OnInterrupt(theConsole()) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool StdinIsConsole() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

Result<std::string> ReadConsoleLineNoEcho() {
  return console::ReadLine(theConsole(), false);
}

Result<std::string> ReadConsoleLine() {
  return console::ReadLine(theConsole(), true);
}

namespace internal {

void InstallInterruptHandler() {
  ::SetConsoleCtrlHandler(&onControl, TRUE);
}

}  // namespace internal

}  // namespace vexa::platform::os
