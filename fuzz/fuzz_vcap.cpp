// A VCAP_SERVICES binding read for one service name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/config_utils.h"
#include "platform/os/env.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos)
    return 0;  // no environment value holds a NUL
  vexa::platform::os::Setenv("VCAP_SERVICES", text);
  (void)vexa::core::getServicePropertiesFromVCAP("zantic_zqx");
  return 0;
}
