#include <dlfcn.h>

#include "platform/http/curl_api.h"

namespace vexa::platform::http::internal {
namespace {

// The soname of the library's current ABI, as Linux distributions install it.
constexpr char kCurlLibrary[] = "libcurl.so.4";

// Fills one slot of the table; the first name that is not found is kept for the message.
template <class F>
void lookUp(void* library, const char* name, F*& slot, std::string& missing) {
  slot = reinterpret_cast<F*>(dlsym(library, name));
  if (slot == nullptr && missing.empty()) missing = name;
}

}  // namespace

std::expected<CurlApi, std::string> OpenCurlFile(const std::string& file) {
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    return std::unexpected("cannot load the HTTP library " + file + ": " + (why != nullptr ? why : "unknown error"));
  }
  CurlApi api{};
  std::string missing;
#define VEXA_LOOK_UP(member, symbol) lookUp(library, #symbol, api.member, missing);
  VEXA_CURL_ENTRY_POINTS(VEXA_LOOK_UP)
#undef VEXA_LOOK_UP
  if (!missing.empty()) {
    dlclose(library);
    return std::unexpected("cannot load the HTTP library " + file + ": it has no " + missing);
  }
  // Never closed: handles and cached connections live until the process ends.
  return api;
}

std::expected<CurlApi, std::string> OpenCurl() {
  return OpenCurlFile(kCurlLibrary);
}

}  // namespace vexa::platform::http::internal
