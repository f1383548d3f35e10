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
  if (slot == nullptr && missing.empty())
    missing = name;
}

}  // namespace

std::expected<CurlApi, std::string> OpenCurlFile(const std::string& file) {
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    return std::unexpected("cannot load the HTTP library " + file + ": " +
                           (why != nullptr ? why : "unknown error"));
  }
  CurlApi api{};
  std::string missing;
  lookUp(library, "curl_global_init", api.globalInit, missing);
  lookUp(library, "curl_version_info", api.versionInfo, missing);
  lookUp(library, "curl_easy_init", api.easyInit, missing);
  lookUp(library, "curl_easy_cleanup", api.easyCleanup, missing);
  lookUp(library, "curl_easy_reset", api.easyReset, missing);
  lookUp(library, "curl_easy_setopt", api.easySetopt, missing);
  lookUp(library, "curl_easy_perform", api.easyPerform, missing);
  lookUp(library, "curl_easy_getinfo", api.easyGetinfo, missing);
  lookUp(library, "curl_easy_strerror", api.easyStrerror, missing);
  lookUp(library, "curl_share_init", api.shareInit, missing);
  lookUp(library, "curl_share_setopt", api.shareSetopt, missing);
  lookUp(library, "curl_slist_append", api.slistAppend, missing);
  lookUp(library, "curl_slist_free_all", api.slistFreeAll, missing);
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
