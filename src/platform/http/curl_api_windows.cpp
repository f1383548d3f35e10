#include "platform/http/curl_api.h"

namespace vexa::platform::http::internal {

// The Windows program links the library statically: nothing to load.
std::expected<CurlApi, std::string> OpenCurl() {
  CurlApi api{};
#define VEXA_BIND(member, symbol) api.member = &symbol;
  VEXA_CURL_ENTRY_POINTS(VEXA_BIND)
#undef VEXA_BIND
  return api;
}

}  // namespace vexa::platform::http::internal
