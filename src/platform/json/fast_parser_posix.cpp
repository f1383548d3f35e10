#include <dlfcn.h>

#include <simdjson.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/json/fast_parser.h"

namespace vexa::platform::json::internal {
namespace {

using ActiveImplementation = simdjson::internal::atomic_ptr<const simdjson::implementation>& (*)();

// The one function of the library that its header does not define inline; everything else
// the parser calls is inline or reached through the implementation object that it returns.
constexpr char kEntryPoint[] = "_ZN8simdjson25get_active_implementationEv";

std::atomic<ActiveImplementation> entryPoint{nullptr};

}  // namespace

std::expected<void, std::string> OpenFastParserFile(const std::string& file) {
  // Local: the library and the shared C++ runtime it needs stay out of the program's own
  // symbol lookups.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    return std::unexpected("cannot load the JSON library " + file + ": " + (why != nullptr ? why : "unknown error"));
  }
  auto* found = reinterpret_cast<ActiveImplementation>(dlsym(library, kEntryPoint));
  if (found == nullptr) {
    dlclose(library);
    return std::unexpected("cannot load the JSON library " + file + ": it has no " + kEntryPoint);
  }
  // Never closed: parsers made from it may live until the process ends.
  entryPoint.store(found);
  return {};
}

const std::expected<void, std::string>& FastParser() {
  static const auto* const loaded = new std::expected<void, std::string>(OpenFastParserFile(VEXA_FAST_PARSER_LIBRARY));
  return *loaded;
}

}  // namespace vexa::platform::json::internal

// The parser's header calls this to find the implementation for this processor; the program
// is not linked with the library, so the call goes to the opened one.
namespace simdjson {

internal::atomic_ptr<const implementation>& get_active_implementation() {
  const auto found = vexa::platform::json::internal::entryPoint.load();
  if (found == nullptr) {
    // A parse that did not ask FastParser() first: a mistake in this program, not in the input.
    std::fputs("the JSON library was used before it was opened\n", stderr);
    std::abort();
  }
  return found();
}

}  // namespace simdjson
