#include "sdk/cirrane/version.h"

namespace vexa::sdk::cirrane {

std::string KitVersion::String() const {
  if (Major == 0 && Minor == 0 && Build == 0) return {};
  return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build);
}

KitVersion CurrentVersion() {
  return KitVersion{0, 3, 0};
}

}  // namespace vexa::sdk::cirrane
