/*
 * Opens libcurl, checks its age and initialises it, in that order, so a library that is too old is
 * refused before its global state is set up. Curl keeps the outcome, table or error text, for the
 * whole process.
 */
#include <cstdio>

#include "platform/http/curl_api.h"

namespace vexa::platform::http::internal {
namespace {

// Each part is one byte of the number: 0x075500 splits into 0x07, 0x55 and 0x00, giving "7.85.0".
std::string versionText(unsigned number) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u", (number >> 16) & 0xff, (number >> 8) & 0xff,
                number & 0xff);
  return text;
}

std::expected<CurlApi, std::string> openAndInit() {
  auto api = OpenCurl();
  if (!api)
    return api;
  const curl_version_info_data* info = api->versionInfo(CURLVERSION_NOW);
  if (info == nullptr || info->version_num < kOldestCurl) {
    return std::unexpected("the HTTP library libcurl is version " +
                           (info != nullptr ? versionText(info->version_num) : "unknown") +
                           "; at least " + versionText(kOldestCurl) + " is needed");
  }
  if (const CURLcode code = api->globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return std::unexpected(std::string("the HTTP library libcurl cannot start: ") +
                           api->easyStrerror(code));
  }
  return api;
}

}  // namespace

const std::expected<CurlApi, std::string>& Curl() {
  // Never destroyed: handles may still be in use while the process ends.
  static const auto* const loaded = new std::expected<CurlApi, std::string>(openAndInit());
  return *loaded;
}

}  // namespace vexa::platform::http::internal
