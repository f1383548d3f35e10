#include "platform/os/home_dir.h"

#include <ctime>

#include "platform/os/env.h"

namespace vexa::platform::os {

std::string UserHomeDir() {
#ifdef _WIN32
  std::string home = Getenv("HOMEDRIVE") + Getenv("HOMEPATH");
  if (home.empty()) home = Getenv("USERPROFILE");
  return home;
#else
  return Getenv("HOME");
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
