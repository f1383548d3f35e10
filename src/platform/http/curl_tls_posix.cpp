// TLS with OpenSSL: the library checks the server's certificate and host name itself, during the
// handshake, against the system's authorities or the user's.
#include "platform/http/curl_exchange.h"

namespace vexa::platform::http::internal {

void SetTlsOptions(Exchange& exchange) {
  const CurlApi& api = *exchange.api;
  CURL* h = exchange.handle;
  // TLS 1.2 at least, whether certificates are checked or not; the highest both ends offer.
  SetOption(api, h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  SetOption(api, h, CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  SetOption(api, h, CURLOPT_SSL_VERIFYPEER, exchange.verify ? 1L : 0L);
  SetOption(api, h, CURLOPT_SSL_VERIFYHOST, exchange.verify ? 2L : 0L);
  if (const TrustSettings& trust = *exchange.trust; trust.Custom()) {
    // The user's authorities replace the system's: no default bundle or folder beside them.
    SetOption(api, h, CURLOPT_CAINFO, trust.caFile.empty() ? nullptr : trust.caFile.c_str());
    SetOption(api, h, CURLOPT_CAPATH, trust.caDir.empty() ? nullptr : trust.caDir.c_str());
  }
}

bool CheckServerBeforeSending(Exchange&) {
  return true;
}

}  // namespace vexa::platform::http::internal
