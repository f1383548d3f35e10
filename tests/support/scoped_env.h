// Process settings changed for one test and put back afterwards: environment variables and the
// working directory.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/env.h"

namespace vexa::testing {

// Sets or clears environment variables; restores the previous values, last change first.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  // Sets each variable, or clears it where the value is nullopt.
  explicit ScopedEnv(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values) {
      if (value) {
        Set(name, *value);
      } else {
        Unset(name);
      }
    }
  }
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

}  // namespace vexa::testing
