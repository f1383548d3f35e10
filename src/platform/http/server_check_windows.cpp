#define SECURITY_WIN32
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
// clang-format on

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/http/server_check.h"
#include "platform/os/wide.h"

namespace vexa::platform::http::internal {
namespace {

// From the Internet settings: the policy check is told to leave revocation to us.
constexpr DWORD kIgnoreRevocation = 0x00000080;       // SECURITY_FLAG_IGNORE_REVOCATION
constexpr DWORD kIgnoreCertNameInvalid = 0x00001000;  // SECURITY_FLAG_IGNORE_CERT_CN_INVALID

// How long the revocation lists of one chain may take to fetch, all together.
constexpr DWORD kRevocationTimeoutMs = 10000;

std::string hexCode(DWORD code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(code));
  return text;
}

// The chain engine for the run: the system's, or one whose only roots are the user's CA file.
struct Engine {
  HCERTCHAINENGINE handle = nullptr;  // null: the system's default engine
  std::string error;
};

Engine makeEngine(const std::string& caFile) {
  Engine made;
  if (caFile.empty()) return made;
  auto certificates = LoadCaFile(caFile);
  if (!certificates) {
    made.error = certificates.error();
    return made;
  }
  HCERTSTORE roots = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (roots == nullptr) {
    made.error = "cannot hold the certificates of " + caFile + ": error " + hexCode(GetLastError());
    return made;
  }
  for (const std::string& der : *certificates) {
    // A block that is not a certificate is passed over, as OpenSSL does.
    CertAddEncodedCertificateToStore(roots, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                     reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
                                     CERT_STORE_ADD_ALWAYS, nullptr);
  }
  CERT_CHAIN_ENGINE_CONFIG config{};
  // The size of the Windows 7 form, which ends with the exclusive stores: Windows takes every
  // later form too, wine only this one.
  config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveTrustedPeople) + sizeof config.hExclusiveTrustedPeople;
  config.hExclusiveRoot = roots;
  if (!CertCreateCertificateChainEngine(&config, &made.handle)) {
    made.error = "cannot use the certificates of " + caFile + ": error " + hexCode(GetLastError());
    made.handle = nullptr;
  }
  // The engine keeps its own reference to the store.
  CertCloseStore(roots, 0);
  return made;
}

// One engine per CA file for the whole run: building it reads the file, and chains built by one
// engine are cached in it.
const Engine& engineFor(const TrustSettings& trust) {
  static std::mutex mutex;
  static auto* const engines = new std::map<std::string, Engine>();  // never freed: used until the end
  std::lock_guard lock(mutex);
  auto it = engines->find(trust.caFile);
  if (it == engines->end()) it = engines->emplace(trust.caFile, makeEngine(trust.caFile)).first;
  return it->second;
}

// The IP address of a host written as one (4 or 16 bytes), or empty for a name.
std::string ipAddressBytes(const std::string& host) {
  unsigned char bytes[16];
  if (inet_pton(AF_INET, host.c_str(), bytes) == 1) return std::string(reinterpret_cast<char*>(bytes), 4);
  if (inet_pton(AF_INET6, host.c_str(), bytes) == 1) return std::string(reinterpret_cast<char*>(bytes), 16);
  return {};
}

// Whether the certificate names the address among its subject alternative names.
bool certificateHasAddress(PCCERT_CONTEXT certificate, const std::string& address) {
  const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, certificate->pCertInfo->cExtension,
                                                      certificate->pCertInfo->rgExtension);
  if (extension == nullptr) return false;
  CERT_ALT_NAME_INFO* names = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData,
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
    return false;
  }
  bool found = false;
  for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
    found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == address.size() &&
            std::memcmp(entry.IPAddress.pbData, address.data(), address.size()) == 0;
  }
  LocalFree(names);
  return found;
}

std::optional<TlsRefusal> checkVersion(CtxtHandle* context) {
  SecPkgContext_ConnectionInfo connection{};
  const SECURITY_STATUS status = QueryContextAttributesW(context, SECPKG_ATTR_CONNECTION_INFO, &connection);
  if (status != SEC_E_OK) {
    return TlsRefusal{TlsProblem::kHandshake, "the TLS version of the connection cannot be read: " + hexCode(status)};
  }
  constexpr DWORD kTooOld = SP_PROT_SSL2 | SP_PROT_SSL3 | SP_PROT_TLS1_0 | SP_PROT_TLS1_1;
  if ((connection.dwProtocol & kTooOld) != 0) {
    const char* name = (connection.dwProtocol & SP_PROT_TLS1_1) != 0   ? "TLS 1.1"
                       : (connection.dwProtocol & SP_PROT_TLS1_0) != 0 ? "TLS 1.0"
                                                                       : "SSL";
    return TlsRefusal{TlsProblem::kVersion, std::string("it chose ") + name};
  }
  return std::nullopt;
}

std::optional<TlsRefusal> checkCertificate(CtxtHandle* context, const std::string& host, const TrustSettings& trust) {
  const Engine& engine = engineFor(trust);
  if (!engine.error.empty()) return TlsRefusal{TlsProblem::kOther, engine.error};

  PCCERT_CONTEXT certificate = nullptr;
  SECURITY_STATUS status = QueryContextAttributesW(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate);
  if (status != SEC_E_OK || certificate == nullptr) {
    return TlsRefusal{TlsProblem::kUntrusted, "the server sent no certificate that can be read: " + hexCode(status)};
  }
  struct CertificateOwner {
    PCCERT_CONTEXT context;
    ~CertificateOwner() { CertFreeCertificateContext(context); }
  } owner{certificate};

  LPSTR serverAuth[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA parameters{};
  parameters.cbSize = sizeof parameters;
  parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
  parameters.RequestedUsage.Usage.rgpszUsageIdentifier = serverAuth;
  parameters.dwUrlRetrievalTimeout = kRevocationTimeoutMs;
  const DWORD flags = CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // The server's other certificates (intermediates) are in the certificate's own store.
  if (!CertGetCertificateChain(engine.handle, certificate, nullptr, certificate->hCertStore, &parameters, flags,
                               nullptr, &chain)) {
    return TlsRefusal{TlsProblem::kUntrusted, "no certificate chain could be built: error " + hexCode(GetLastError())};
  }
  struct ChainOwner {
    PCCERT_CHAIN_CONTEXT context;
    ~ChainOwner() { CertFreeCertificateChain(context); }
  } chainOwner{chain};

  // The chain's own verdict first: the policy check below does not look at every flaw (wine's
  // passes a chain that never reached a root), and a revocation list that cannot be had must not
  // count against the server.
  const DWORD flaws = chain->TrustStatus.dwErrorStatus;
  const bool selfSigned =
      chain->cChain > 0 && chain->rgpChain[0]->cElement == 1 &&
      (chain->rgpChain[0]->rgpElement[0]->TrustStatus.dwInfoStatus & CERT_TRUST_IS_SELF_SIGNED) != 0;
  const char* untrusted = selfSigned ? "the certificate is self-signed" : "no trusted certificate authority issued it";
  if ((flaws & CERT_TRUST_IS_REVOKED) != 0) return TlsRefusal{TlsProblem::kRevoked, "CRYPT_E_REVOKED"};
  if ((flaws & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_CYCLIC)) != 0) {
    return TlsRefusal{TlsProblem::kUntrusted, untrusted};
  }
  if ((flaws & CERT_TRUST_IS_NOT_SIGNATURE_VALID) != 0) {
    return TlsRefusal{TlsProblem::kUntrusted, "a signature in the chain is not valid"};
  }
  if ((flaws & CERT_TRUST_IS_NOT_TIME_VALID) != 0) return TlsRefusal{TlsProblem::kExpired, "CERT_E_EXPIRED"};
  if ((flaws & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) != 0) {
    return TlsRefusal{TlsProblem::kUntrusted, "the certificate is not meant for servers"};
  }

  // An address is compared with the certificate's addresses here: the policy compares names.
  DWORD checks = kIgnoreRevocation;
  const std::string address = ipAddressBytes(host);
  if (!address.empty()) {
    if (!certificateHasAddress(certificate, address)) return TlsRefusal{TlsProblem::kHostName, "CERT_E_CN_NO_MATCH"};
    checks |= kIgnoreCertNameInvalid;
  }
  std::wstring wideHost = os::Widen(host);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = checks;
  ssl.pwszServerName = wideHost.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS verdict{};
  verdict.cbSize = sizeof verdict;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &verdict)) {
    return TlsRefusal{TlsProblem::kUntrusted,
                      "the certificate chain could not be checked: error " + hexCode(GetLastError())};
  }
  switch (static_cast<HRESULT>(verdict.dwError)) {
    case S_OK:
      return std::nullopt;
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
    case CERT_E_UNTRUSTEDCA:
      return TlsRefusal{TlsProblem::kUntrusted, untrusted};
    case CERT_E_EXPIRED:
    case CERT_E_VALIDITYPERIODNESTING:
      return TlsRefusal{TlsProblem::kExpired, "CERT_E_EXPIRED"};
    case CERT_E_CN_NO_MATCH:
      return TlsRefusal{TlsProblem::kHostName, "CERT_E_CN_NO_MATCH"};
    case CRYPT_E_REVOKED:
      return TlsRefusal{TlsProblem::kRevoked, "CRYPT_E_REVOKED"};
    case CERT_E_WRONG_USAGE:
      return TlsRefusal{TlsProblem::kUntrusted, "the certificate is not meant for servers"};
    default:
      return TlsRefusal{TlsProblem::kUntrusted, "the certificate chain failed its check: " + hexCode(verdict.dwError)};
  }
}

}  // namespace

std::optional<TlsRefusal> CheckServer(const CurlApi& api, CURL* handle, const std::string& host, bool verify,
                                      const TrustSettings& trust) {
  curl_tlssessioninfo* session = nullptr;
  if (api.easyGetinfo(handle, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || session == nullptr ||
      session->backend != CURLSSLBACKEND_SCHANNEL || session->internals == nullptr) {
    return TlsRefusal{TlsProblem::kHandshake, "the TLS connection cannot be examined"};
  }
  auto* context = static_cast<CtxtHandle*>(session->internals);
  if (auto old = checkVersion(context)) return old;
  if (!verify) return std::nullopt;
  return checkCertificate(context, host, trust);
}

}  // namespace vexa::platform::http::internal
