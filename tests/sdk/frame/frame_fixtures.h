// Helpers shared by the plugin frame tests: environment overrides and file modes.
#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

#include "platform/os/env.h"
#include "support/scoped_env.h"

namespace vexa::testing {

inline unsigned PermissionBits(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 07777 + 1;
  return static_cast<unsigned>(st.st_mode) & 0777u;
}

}  // namespace vexa::testing
