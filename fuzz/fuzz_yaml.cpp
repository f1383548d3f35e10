// A JSON document written as YAML, by our emitter and by the libyaml-based writer it replaced:
// both must write the same bytes or fail alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libyaml_writer.h"
#include "platform/json/document.h"
#include "platform/yaml/yaml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace yaml = vexa::platform::yaml;
  auto doc = vexa::platform::json::ParseDocument(std::string(reinterpret_cast<const char*>(data), size));
  if (!doc) return 0;
  const auto ours = yaml::Write(doc->root());
  const auto theirs = yaml::testing::WriteWithLibyaml(doc->root());
  if (ours.has_value() != theirs.has_value()) std::abort();
  if (ours && *ours != *theirs) std::abort();
  return 0;
}
