// The narrow argv of a Windows program holds the arguments in the ANSI code page, which loses
// every letter outside it; the UTF-16 command line holds them all.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/os/internal.h"
#include "platform/os/wide.h"

namespace vexa::platform::os::internal {

std::vector<std::string> CommandLineArgs(int, const char* const*) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (words == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(Narrow(words[i]));
  ::LocalFree(words);
  return args;
}

}  // namespace vexa::platform::os::internal
