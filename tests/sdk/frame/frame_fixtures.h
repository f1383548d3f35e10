// Helpers shared by the plugin frame tests: environment overrides and file modes.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "support/scoped_env.h"

namespace vexa::testing {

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
