// Helpers shared by the plugin frame tests: environment overrides and file modes.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "support/scoped_env.h"

namespace vexa::testing {

// The path below `base`, written with "/" in tests, in the system's own form.
inline std::string Under(const std::string& base, std::string relative) {
  for (char& c : relative) {
    if (c == '/') c = platform::os::kPathSeparator;
  }
  return base + platform::os::kPathSeparator + relative;
}

// Whether the file system keeps the access lists that files are created with. Real Windows
// does; wine does not (it keeps Unix modes), so there the private-file checks cannot be made.
inline bool KeepsAccessLists() {
#ifdef _WIN32
  static const bool keeps = [] {
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string probe = dir + "\\vexa-access-probe-" + std::to_string(std::random_device{}());
    const bool written = platform::os::WriteFile(probe, "", 0600).has_value();
    const bool kept = written && platform::os::IsPrivateToUser(probe);
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return kept;
  }();
  return keeps;
#else
  return true;
#endif
}

inline unsigned PermissionBits(const std::string& path) {
#ifdef _WIN32
  // Windows has no mode bits: a folder or file that admits the user alone counts as 0700/0600.
  if (!platform::os::PathExists(path)) return 07777 + 1;
  if (!platform::os::IsPrivateToUser(path)) return 0777u;
  return std::filesystem::is_directory(path) ? 0700u : 0600u;
#else
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 07777 + 1;
  return static_cast<unsigned>(st.st_mode) & 0777u;
#endif
}

}  // namespace vexa::testing
