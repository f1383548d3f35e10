#include "platform/os/home_dir.h"

#include <ctime>
#include <vector>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "platform/os/env.h"

namespace vexa::platform::os {

std::string UserHomeDir() {
#ifdef _WIN32
  std::string home = Getenv("HOMEDRIVE") + Getenv("HOMEPATH");
  if (home.empty()) home = Getenv("USERPROFILE");
  return home;
#else
  if (std::string home = Getenv("HOME"); !home.empty()) return home;
  // Without HOME (a service manager, "env -i"), the account's entry names the home directory;
  // an empty answer would put the configuration into the working folder.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
#endif
}

int32_t LocalUtcOffsetSeconds(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &t) != 0) return 0;
  // The local wall time read as if it were UTC, minus the instant, is the offset.
  return static_cast<int32_t>(_mkgmtime(&local) - t);
#else
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<int32_t>(local.tm_gmtoff);
#endif
}

}  // namespace vexa::platform::os
