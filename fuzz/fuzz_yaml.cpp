// A JSON document written as YAML.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/yaml/yaml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vexa::platform::yaml::FromJson(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
