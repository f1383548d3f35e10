#include "platform/http/curl_api.h"

namespace vexa::platform::http::internal {

// The Windows program links the library statically: nothing to load.
std::expected<CurlApi, std::string> OpenCurl() {
  return CurlApi{
      .globalInit = &curl_global_init,
      .versionInfo = &curl_version_info,
      .easyInit = &curl_easy_init,
      .easyCleanup = &curl_easy_cleanup,
      .easyReset = &curl_easy_reset,
      .easySetopt = &curl_easy_setopt,
      .easyPerform = &curl_easy_perform,
      .easyGetinfo = &curl_easy_getinfo,
      .easyStrerror = &curl_easy_strerror,
      .shareInit = &curl_share_init,
      .shareSetopt = &curl_share_setopt,
      .slistAppend = &curl_slist_append,
      .slistFreeAll = &curl_slist_free_all,
  };
}

}  // namespace vexa::platform::http::internal
