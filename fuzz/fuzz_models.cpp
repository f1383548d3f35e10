// An answer decoded into each top-level model, and the model's form written back as JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/zanticzqxv1/models.h"
#include "core/model_form.h"
#include "platform/json/document.h"

namespace {

namespace zqx = vexa::client::zanticzqxv1;

// Parses the input once and tries the same root against nine model types, one after another. The
// decode helper deduces its model type from the function passed to it, starts with an empty
// optional and writes the model out only if decoding succeeded. A failure is dropped there, so one
// model's refusal does not keep the next from being tried.
template <class M>
void decode(const vexa::platform::json::Value& value,
            vexa::Result<void> (*unmarshal)(const vexa::platform::json::Value&, std::optional<M>&)) {
  std::optional<M> model;
  if (!value.IsObject()) return;
  // Success alone is not enough: the optional must also hold a model before it is dereferenced.
  if (auto decoded = unmarshal(value, model); decoded && model) {
    std::string text;
    vexa::core::AppendModelIndented(text, *model, 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = vexa::platform::json::ParseDocument(std::string(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  // The reference points into parsed, which therefore has to live until the last decode call.
  const vexa::platform::json::Value& root = parsed->root();
  decode(root, &zqx::UnmarshalAnalyticFlowBeanInput);
  decode(root, &zqx::UnmarshalZqxProfile);
  decode(root, &zqx::UnmarshalZqxFlow);
  decode(root, &zqx::UnmarshalAnnotatorDescription);
  decode(root, &zqx::UnmarshalZqxCartridges);
  decode(root, &zqx::UnmarshalListZqxCartridges);
  decode(root, &zqx::UnmarshalDeployCartridgeResponse);
  decode(root, &zqx::UnmarshalServiceStatus);
  decode(root, &zqx::UnmarshalServiceError);
  return 0;
}
