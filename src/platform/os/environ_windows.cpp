#include <windows.h>

#include <cwchar>

#include "platform/os/environ.h"
#include "platform/os/wide.h"

namespace vexa::platform::os {

std::vector<std::string> Environ() {
  std::vector<std::string> all;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return all;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    // "=C:=C:\dir" entries keep each drive's working directory; they are no variables.
    if (entry[0] == L'=') continue;
    all.push_back(Narrow(entry));
  }
  ::FreeEnvironmentStringsW(block);
  return all;
}

}  // namespace vexa::platform::os
