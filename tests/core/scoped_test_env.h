// Process settings changed for one test and put back afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/env.h"

namespace vexa::core::testing {

// Sets or clears environment variables; restores the previous values.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        platform::os::Setenv(it->first, *it->second);
      } else {
        platform::os::Unsetenv(it->first);
      }
    }
  }
  ScopedEnv& Set(const std::string& name, const std::string& value) {
    saved_.emplace_back(name, platform::os::LookupEnv(name));
    platform::os::Setenv(name, value);
    return *this;
  }
  ScopedEnv& Unset(const std::string& name) {
    saved_.emplace_back(name, platform::os::LookupEnv(name));
    platform::os::Unsetenv(name);
    return *this;
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Changes the working directory; restores it.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwd() { std::filesystem::current_path(saved_); }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace vexa::core::testing
