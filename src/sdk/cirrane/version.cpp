/*
 * Gives the kit's fixed version, which String writes as "0.3.0".
 */
#include "sdk/cirrane/version.h"

namespace vexa::sdk::cirrane {

KitVersion CurrentVersion() {
  return KitVersion{0, 3, 0};
}

}  // namespace vexa::sdk::cirrane
