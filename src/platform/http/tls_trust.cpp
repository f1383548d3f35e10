/*
 * Reads which certificate authorities the user named, checks them, and turns a TLS library's
 * failure text into a sentence for the user. CheckTrustSettings goes through LoadCaFile, which
 * reads the file and leaves the splitting to PemCertificates. On the failure side,
 * ClassifyTlsMessage picks a TlsProblem and DescribeTlsProblem words it around a host name, the
 * form that HostOfUrl cuts out of a URL. The functions share no state.
 */
#include "platform/http/tls_trust.h"

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/text/text.h"

namespace vexa::platform::http {
namespace {

// A CA bundle is a list of certificates; the system's own is about 200 KiB.
constexpr std::size_t kMaxCaFileBytes = std::size_t{16} << 20;

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The search is case sensitive: ClassifyTlsMessage lowers the message first, so the parts must be
// written in lower case.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) {
    if (contains(text, part)) return true;
  }
  return false;
}

}  // namespace

TrustSettings TrustFromEnvironment() {
  TrustSettings trust;
  trust.caFile = os::Getenv("SSL_CERT_FILE");
#ifndef _WIN32
  // On Windows caDir stays empty, so CheckTrustSettings skips the folder test there.
  trust.caDir = os::Getenv("SSL_CERT_DIR");
#endif
  return trust;
}

std::vector<std::string> PemCertificates(std::string_view pem) {
  static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  static constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  std::vector<std::string> certificates;
  for (std::size_t at = pem.find(kBegin); at != std::string_view::npos; at = pem.find(kBegin, at)) {
    const std::size_t body = at + kBegin.size();
    const std::size_t end = pem.find(kEnd, body);
    // A block without its end line stops the scan; certificates found before it are kept.
    if (end == std::string_view::npos) break;
    std::string base64;
    for (const char c : pem.substr(body, end - body)) {
      if (!text::IsSpace(c)) base64 += c;
    }
    // This checks the Base64 and that some bytes came out; it does not parse them as a
    // certificate.
    if (auto der = text::Base64Decode(base64, text::Base64Alphabet::kStandard); der && !der->empty()) {
      certificates.push_back(std::move(*der));
    }
    at = end + kEnd.size();
  }
  return certificates;
}

std::expected<std::vector<std::string>, std::string> LoadCaFile(const std::string& path) {
  auto bytes = os::ReadRegularFile(path, kMaxCaFileBytes);
  if (!bytes) {
    return std::unexpected("the certificate authority file " + path +
                           " (SSL_CERT_FILE) cannot be read: " + bytes.error().message);
  }
  std::vector<std::string> certificates = PemCertificates(*bytes);
  // Also reached when the file has certificate blocks but none of them decodes.
  if (certificates.empty()) {
    return std::unexpected("the certificate authority file " + path +
                           " (SSL_CERT_FILE) holds no PEM certificate (\"-----BEGIN CERTIFICATE-----\")");
  }
  return certificates;
}

std::expected<void, std::string> CheckTrustSettings(const TrustSettings& trust) {
  if (!trust.caFile.empty()) {
    // Loaded just to learn whether it works; the certificates themselves are dropped.
    if (auto loaded = LoadCaFile(trust.caFile); !loaded) return std::unexpected(std::move(loaded.error()));
  }
  if (!trust.caDir.empty() && !os::IsDirectory(trust.caDir)) {
    return std::unexpected("the certificate authority folder " + trust.caDir +
                           " (SSL_CERT_DIR) is not a folder that can be read");
  }
  return {};
}

// The first matching group wins, so the order of the tests matters. A message with "has expired"
// gives kExpired even when certificateFailure is set. kOther is never returned here.
TlsProblem ClassifyTlsMessage(std::string_view message, bool certificateFailure) {
  const std::string lower = text::ToLower(message);
  // Checked before the rest: "certificate has expired" also says "certificate".
  if (containsAny(lower, {"has expired", "not yet valid", "cert_expired", "sec_e_cert_expired"})) {
    return TlsProblem::kExpired;
  }
  if (containsAny(lower, {"certificate revoked", "cert_e_revoked", "crypt_e_revoked"})) return TlsProblem::kRevoked;
  if (containsAny(lower, {"does not match target host", "matches target host", "cert_e_cn_no_match",
                          "sec_e_wrong_principal"})) {
    return TlsProblem::kHostName;
  }
  if (containsAny(lower, {"unsupported protocol", "alert protocol version", "no protocols available",
                          "wrong ssl version", "version too low", "unsupported_function"})) {
    return TlsProblem::kVersion;
  }
  // Stands after the texts that name a closer reason, and before the closed-connection texts, so
  // that a certificate failure is not put down to the connection.
  if (certificateFailure) return TlsProblem::kUntrusted;
  if (containsAny(lower, {"ssl_error_syscall", "unexpected eof", "connection reset", "connection was reset",
                          "failed to receive handshake", "connection closed"})) {
    return TlsProblem::kClosedInHandshake;
  }
  return TlsProblem::kHandshake;
}

// Builds the sentence, then the detail in parentheses, then the advice for kUntrusted; kOther
// returns the detail alone, which may be empty. The switch has no default: a new enumerator needs
// its own case, or the sentence stays empty.
std::string DescribeTlsProblem(TlsProblem problem, std::string_view host, std::string_view detail) {
  const std::string name(host);
  std::string text;
  switch (problem) {
    case TlsProblem::kUntrusted:
      text = "the certificate of " + name + " is not trusted";
      break;
    case TlsProblem::kHostName:
      text = "the server's certificate is not valid for the host name " + name;
      break;
    case TlsProblem::kExpired:
      text = "the certificate of " + name + " has expired or is not valid yet";
      break;
    case TlsProblem::kRevoked:
      text = "the certificate of " + name + " has been revoked";
      break;
    case TlsProblem::kVersion:
      text = "the server's TLS version is too old: " + name + " offers less than TLS 1.2";
      break;
    case TlsProblem::kClosedInHandshake:
      text = name + " closed the connection during the TLS handshake";
      break;
    case TlsProblem::kHandshake:
      text = "the TLS handshake with " + name + " failed";
      break;
    case TlsProblem::kOther:
      return std::string(detail);
  }
  if (!detail.empty()) text += " (" + std::string(detail) + ")";
  if (problem == TlsProblem::kUntrusted) {
    text += "; to trust your own certificate authority, name its PEM file in SSL_CERT_FILE";
  }
  return text;
}

std::string HostOfUrl(std::string_view url) {
  const auto scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  // The path goes first, so that an '@' in a path or query is not taken for the end of the user
  // information.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  // Brackets are handled before the port, since an IPv6 address holds colons itself.
  if (rest.starts_with('[')) {
    const auto close = rest.find(']');
    return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  return std::string(rest.substr(0, rest.find(':')));
}

}  // namespace vexa::platform::http
