// The few libcurl functions the transport calls, as a table. On Linux the library is opened on
// the first request, so that a run that sends nothing never pays for loading it and its many
// dependencies; on Windows the table holds the statically linked functions.
#pragma once

#include <curl/curl.h>

#include <expected>
#include <string>

namespace vexa::platform::http::internal {

struct CurlApi {
  CURLcode (*globalInit)(long flags);
  curl_version_info_data* (*versionInfo)(CURLversion age);
  CURL* (*easyInit)();
  void (*easyCleanup)(CURL* handle);
  void (*easyReset)(CURL* handle);
  CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easyPerform)(CURL* handle);
  CURLcode (*easyGetinfo)(CURL* handle, CURLINFO info, ...);
  const char* (*easyStrerror)(CURLcode code);
  CURLSH* (*shareInit)();
  CURLSHcode (*shareSetopt)(CURLSH* share, CURLSHoption option, ...);
};

// Each member of the table and the library's function it holds, for filling the table.
#define VEXA_CURL_ENTRY_POINTS(X)     \
  X(globalInit, curl_global_init)     \
  X(versionInfo, curl_version_info)   \
  X(easyInit, curl_easy_init)         \
  X(easyCleanup, curl_easy_cleanup)   \
  X(easyReset, curl_easy_reset)       \
  X(easySetopt, curl_easy_setopt)     \
  X(easyPerform, curl_easy_perform)   \
  X(easyGetinfo, curl_easy_getinfo)   \
  X(easyStrerror, curl_easy_strerror) \
  X(shareInit, curl_share_init)       \
  X(shareSetopt, curl_share_setopt)

// The oldest library that knows every option the transport sets: an older one would ignore
// the restriction to http and https without a word.
inline constexpr unsigned kOldestCurl = 0x075500;  // 7.85.0

// The library as this platform provides it, or why it cannot be used (the text names the
// library). Fills the table afresh on each call; the transport calls it once.
[[nodiscard]] std::expected<CurlApi, std::string> OpenCurl();

#ifndef _WIN32
// Opens the named shared library and fills the table from it, or says why it cannot.
[[nodiscard]] std::expected<CurlApi, std::string> OpenCurlFile(const std::string& file);
#endif

// The library for the process: opened, checked and initialised on the first call, which is
// the first request; the same answer afterwards.
[[nodiscard]] const std::expected<CurlApi, std::string>& Curl();

}  // namespace vexa::platform::http::internal
