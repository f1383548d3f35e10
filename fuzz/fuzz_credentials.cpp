// The credentials file: its lines, then the properties of one service prefix.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/config_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::size_t overlong = 0;
  const auto lines = vexa::core::readCredentialLines(in, &overlong);
  (void)vexa::core::parsePropertyStrings("ZQX_SERVICE", lines);
  return 0;
}
