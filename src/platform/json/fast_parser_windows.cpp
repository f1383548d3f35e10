#include "platform/json/fast_parser.h"

namespace vexa::platform::json::internal {

// The Windows program links the library statically: nothing to load.
const std::expected<void, std::string>& FastParser() {
  static const std::expected<void, std::string> ready;
  return ready;
}

}  // namespace vexa::platform::json::internal
