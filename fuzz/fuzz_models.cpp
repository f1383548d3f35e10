// An answer decoded into each top-level model, encoded again and written as JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/zanticzqxv1/models.h"
#include "core/unmarshal.h"
#include "platform/json/json.h"

namespace {

namespace zqx = vexa::client::zanticzqxv1;

template <class M>
void decode(const nlohmann::json& value,
            vexa::Result<void> (*unmarshal)(const nlohmann::json&, std::optional<M>&)) {
  std::optional<M> model;
  if (!value.is_object())
    return;
  if (auto decoded = unmarshal(value, model); decoded && model) {
    (void)vexa::platform::json::WriteIndented(vexa::core::EncodeModel(*model), 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed =
      vexa::platform::json::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed)
    return 0;
  decode(*parsed, &zqx::UnmarshalAnalyticFlowBeanInput);
  decode(*parsed, &zqx::UnmarshalZqxProfile);
  decode(*parsed, &zqx::UnmarshalZqxFlow);
  decode(*parsed, &zqx::UnmarshalAnnotatorDescription);
  decode(*parsed, &zqx::UnmarshalZqxCartridges);
  decode(*parsed, &zqx::UnmarshalListZqxCartridges);
  decode(*parsed, &zqx::UnmarshalDeployCartridgeResponse);
  decode(*parsed, &zqx::UnmarshalServiceStatus);
  decode(*parsed, &zqx::UnmarshalServiceError);
  return 0;
}
