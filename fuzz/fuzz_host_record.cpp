// The host's configuration records decoded from a file's bytes and written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/cirrane/models/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  vexa::sdk::cirrane::models::CirraneConfigData host;
  if (host.Unmarshal(bytes)) {
    (void)host.Marshal();
    (void)host.ToRawMap();
  }
  vexa::sdk::cirrane::models::CFConfigData cf;
  if (cf.Unmarshal(bytes))
    (void)cf.Marshal();
  return 0;
}
