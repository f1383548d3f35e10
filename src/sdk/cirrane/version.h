// The plug-in kit's own version.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::sdk::cirrane {

struct KitVersion {
  int64_t Major = 0;
  int64_t Minor = 0;
  int64_t Build = 0;
  // "%d.%d.%d"; the empty text for 0.0.0.
  std::string String() const;
};

// 0.3.0
KitVersion CurrentVersion();

}  // namespace vexa::sdk::cirrane
