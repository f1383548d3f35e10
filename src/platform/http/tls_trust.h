// What an HTTPS request trusts and requires of the server: the certificate authorities the user
// named, the lowest TLS version, and plain words for the ways a TLS connection fails.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform::http {

// The certificate authorities the user named for this run. Either one replaces the system's
// trust: a certificate is then accepted only when it leads to one of them.
struct TrustSettings {
  std::string caFile{};  // SSL_CERT_FILE: a PEM bundle
  std::string caDir{};   // SSL_CERT_DIR: a folder of PEM files under their hash names (not on Windows)

  bool Custom() const { return !caFile.empty() || !caDir.empty(); }
};

// From SSL_CERT_FILE and, except on Windows, SSL_CERT_DIR; an empty value counts as unset.
TrustSettings TrustFromEnvironment();

// The DER bytes of every "CERTIFICATE" block of a PEM text, in order; blocks of other kinds
// (keys, CRLs) and text around the blocks are passed over, and so is a block whose Base64 does
// not decode.
std::vector<std::string> PemCertificates(std::string_view pem);

// The certificates of the CA file, or why it cannot serve: it cannot be read, or holds no
// certificate. The message names the file and the variable.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> LoadCaFile(const std::string& path);

// Checks the settings before anything is sent: a CA file that cannot be read or holds no
// certificate, or a CA folder that is not one. The message names the path and the variable.
[[nodiscard]] std::expected<void, std::string> CheckTrustSettings(const TrustSettings& trust);

// Why a TLS connection did not come about, as the user should read it. The TLS library's own
// words, when there are any, follow in parentheses.
enum class TlsProblem {
  kUntrusted,          // the certificate does not lead to a trusted authority
  kHostName,           // the certificate is for other names
  kExpired,            // outside its validity period
  kRevoked,            // its authority revoked it
  kVersion,            // the server offers only TLS versions below 1.2
  kClosedInHandshake,  // the server closed the connection before the handshake was done
  kHandshake,          // any other failed handshake
  kOther,              // not a TLS problem that we can name
};

// What the TLS library's message says went wrong (OpenSSL's and Schannel's texts).
TlsProblem ClassifyTlsMessage(std::string_view message, bool certificateFailure);

// "the server's certificate has expired (SSL certificate problem: certificate has expired)".
// `host` is the host name the request was sent to; `detail` may be empty.
std::string DescribeTlsProblem(TlsProblem problem, std::string_view host, std::string_view detail);

// The host of an absolute URL, without port, user information or IPv6 brackets.
std::string HostOfUrl(std::string_view url);

}  // namespace vexa::platform::http
