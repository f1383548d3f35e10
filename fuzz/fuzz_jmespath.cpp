// A JMESPath expression (up to the first line feed) compiled and evaluated against the JSON
// document after it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <string>
#include "platform/jmespath/jmespath.h"

#include "platform/json/document.h"

// Compiles the first line and, if that succeeds, searches the document with it and writes out a
// result; the later text is parsed only for an expression that compiled.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\n');
  // Without a line feed, split is npos and substr takes the whole input as the expression.
  const std::string_view expression = input.substr(0, split);
  auto compiled = vexa::platform::jmespath::Expression::Compile(expression);
  if (!compiled) return 0;
  vexa::platform::json::Document document;
  // This test is needed because npos + 1 wraps to 0, which would parse the expression itself as
  // the document. With no document, or a refused one, the search runs on the default Document.
  if (split != std::string_view::npos) {
    auto parsed = vexa::platform::json::ParseDocument(std::string(input.substr(split + 1)));
    if (parsed) document = std::move(*parsed);
  }
  vexa::platform::json::Arena arena;
  if (auto found = compiled->Search(document.root(), arena)) (void)vexa::platform::json::WriteCompact(*found);
  return 0;
}
