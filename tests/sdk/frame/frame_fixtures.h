// Helpers shared by the plugin frame tests: environment overrides and file modes.
#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

#include "platform/os/env.h"

namespace vexa::testing {

// Sets (or unsets, with nullopt) environment variables for one test and restores them after.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values) {
      saved_[name] = platform::os::LookupEnv(name);
      if (value) {
        platform::os::Setenv(name, *value);
      } else {
        platform::os::Unsetenv(name);
      }
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        platform::os::Setenv(name, *value);
      } else {
        platform::os::Unsetenv(name);
      }
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

inline unsigned PermissionBits(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 07777 + 1;
  return static_cast<unsigned>(st.st_mode) & 0777u;
}

}  // namespace vexa::testing
