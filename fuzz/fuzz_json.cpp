// The document parser against the reference parser: both must accept the same texts, read them
// into the same values (kinds and bits included) and refuse the others with the same error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "exact_text.h"
#include "platform/json/document.h"
#include "platform/json/document_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = vexa::platform::json;
  const std::string text(reinterpret_cast<const char*>(data), size);
  json::Arena arena;
  const auto reference = json::ParseWithReference(text, arena);
  const auto doc = json::ParseDocument(text);
  if (doc.has_value() != reference.has_value()) std::abort();
  if (!doc) {
    if (doc.error().Text() != reference.error().Text()) std::abort();
    return 0;
  }
  if (json::testing::ExactText(doc->root()) != json::testing::ExactText(*reference)) std::abort();
  return 0;
}
