// The Windows check of an HTTPS server, made by the transport itself once the TLS handshake is
// done and before any byte of the request is sent. Schannel's own check is left off: it is not
// made everywhere the program runs (wine skips it), and it cannot take the user's own CA file.
// With OpenSSL the library makes the same checks during the handshake.
#pragma once

#include <optional>
#include <string>

#include "platform/http/curl_api.h"
#include "platform/http/tls_trust.h"

namespace vexa::platform::http::internal {

// Why the check refused the server.
struct TlsRefusal {
  TlsProblem problem = TlsProblem::kHandshake;
  std::string detail;  // the system's words, or empty
};

#ifdef _WIN32

// Checks the connection of `handle`, which has just finished its handshake: the protocol version
// (TLS 1.2 at least) always, and when `verify` is set the certificate: a chain to a trusted
// authority (the certificates of `trust.caFile` alone when it is set, else the system's store),
// valid now, for server authentication, for `host` (a name or an IP address), not revoked.
// Revocation is checked as far as the lists can be had: a revoked certificate is refused, a list
// that cannot be fetched is not. nullopt when the server passes.
std::optional<TlsRefusal> CheckServer(const CurlApi& api, CURL* handle, const std::string& host, bool verify,
                                      const TrustSettings& trust);

#endif

}  // namespace vexa::platform::http::internal
