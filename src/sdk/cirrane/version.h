// The plug-in kit's own version.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::sdk::cirrane {

// Three version numbers. The host's kit writes 0.0.0 as the empty text (no version known);
// the plugin's records always write all three numbers.
template <bool kZeroIsEmpty>
struct VersionNumbers {
  int64_t Major = 0;
  int64_t Minor = 0;
  int64_t Build = 0;
  // "Major.Minor.Build", or the empty text for 0.0.0 where kZeroIsEmpty.
  std::string String() const {
    if (kZeroIsEmpty && Major == 0 && Minor == 0 && Build == 0) return {};
    return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build);
  }
};

using KitVersion = VersionNumbers<true>;

// 0.3.0
KitVersion CurrentVersion();

}  // namespace vexa::sdk::cirrane
