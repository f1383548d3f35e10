// The process environment through the UTF-16 API: the narrow C runtime functions would turn
// every value into the ANSI code page.
#include <windows.h>

#include "platform/os/env.h"
#include "platform/os/wide.h"

namespace vexa::platform::os {

std::optional<std::string> LookupEnv(const std::string& name) {
  const std::wstring wideName = Widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set, but empty
    }
    if (n < value.size()) {
      value.resize(n);
      return Narrow(value);
    }
    value.resize(n);  // n counts the terminating NUL when the buffer was too small
  }
}

std::string Getenv(const std::string& name) {
  return LookupEnv(name).value_or(std::string());
}

bool Setenv(const std::string& name, const std::string& value) {
  return ::SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str()) != 0;
}

bool Unsetenv(const std::string& name) {
  // Removing a variable that is not set is no failure, as with unsetenv.
  return ::SetEnvironmentVariableW(Widen(name).c_str(), nullptr) != 0 || ::GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

}  // namespace vexa::platform::os
