// TLS with Schannel: Schannel's own automatic check is left off, and the transport checks the
// server itself right after the handshake, before anything is sent (see server_check.h).
#include "platform/http/curl_exchange.h"

namespace vexa::platform::http::internal {

void SetTlsOptions(Exchange& exchange) {
  const CurlApi& api = *exchange.api;
  CURL* h = exchange.handle;
  // Schannel checks nothing itself, not even the version: refused during the handshake, an old
  // version shows only as an internal error. The check after the handshake refuses less than
  // TLS 1.2 and names the version.
  SetOption(api, h, CURLOPT_SSL_VERIFYPEER, 0L);
  SetOption(api, h, CURLOPT_SSL_VERIFYHOST, 0L);
}

bool CheckServerBeforeSending(Exchange& exchange) {
  if (!exchange.https) return true;
  exchange.refusal = CheckServer(*exchange.api, exchange.handle, exchange.host, exchange.verify, *exchange.trust);
  return !exchange.refusal;
}

}  // namespace vexa::platform::http::internal
