/*
 * Builds X.509 certificates with OpenSSL and writes them to disk. MakeTestPki generates a CA key
 * and a server key, writes the CA, and issues the server certificates through one shared builder,
 * varying names, issuer and validity. MakeCertificateWithCrl works later from the paths in a
 * TestPki, so those files must still be there: it reads the CA and the keys back, issues one more
 * certificate and, if asked, writes a list that revokes it. Checked steps throw std::runtime_error
 * on failure.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/test_pki.h"

namespace vexa::testing {
namespace {

// Turns an OpenSSL free function into a stateless deleter type, so the pointers below release
// their objects also when check throws.
template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using CrlPtr = std::unique_ptr<X509_CRL, Deleter<X509_CRL_free>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what + " failed");
}

KeyPtr newKey() {
  KeyPtr key(EVP_RSA_gen(2048));
  check(key != nullptr, "RSA key generation");
  return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context gives OpenSSL the certificates from which it computes values such as "hash" (the
  // subject's key) and "keyid" (the issuer's identifier).
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  check(extension != nullptr, "certificate extension");
  // X509_add_ext stores a copy at the end (-1), so the original must still be freed here.
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

struct Validity {
  long notBeforeSeconds;  // from now
  long notAfterSeconds;
};

long gSerial = 1000;

// A certificate for `commonName` with the given key, signed by `issuer` with `issuerKey`; a null
// issuer makes it sign itself.
CertPtr makeCertificate(const std::string& commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool isCa,
                        const std::string& altNames, Validity validity, const std::string& crlUrl = {}) {
  CertPtr cert(X509_new());
  check(cert != nullptr, "X509_new");
  // Versions count from zero: 2 means X.509 v3, which extensions need.
  X509_set_version(cert.get(), 2);
  // The counter makes certificates of the same second differ, and the clock part varies the
  // numbers between runs. The first one, made at time 1700012345, gets 1001 + 12345 = 13346.
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ++gSerial + static_cast<long>(std::time(nullptr)) % 100000);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), validity.notBeforeSeconds);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), validity.notAfterSeconds);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("vexa tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  // A self-signed certificate is its own signer, so its subject must be complete before it is
  // copied as the issuer name.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  // Takes the issuer's subject key identifier, which the CA has because it came from this function
  // too.
  if (issuer != nullptr) addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (isCa) {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  if (!altNames.empty()) addExtension(cert.get(), signer, NID_subject_alt_name, altNames);
  if (!crlUrl.empty()) addExtension(cert.get(), signer, NID_crl_distribution_points, "URI:" + crlUrl);
  // Signing comes last because the signature covers the fields and extensions set above; a later
  // change would invalidate it. With no issuer key, the certificate's own key signs.
  check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

void writeFile(const std::string& path, const std::function<bool(FILE*)>& write) {
  FILE* file = std::fopen(path.c_str(), "w");
  check(file != nullptr, "opening a file for writing");
  const bool ok = write(file);
  // Closed before the check, which may throw and would otherwise leave the file open.
  std::fclose(file);
  check(ok, "writing a PEM file");
}

void writeCert(const std::string& path, X509* cert) {
  writeFile(path, [&](FILE* f) { return PEM_write_X509(f, cert) == 1; });
}

void writeKey(const std::string& path, EVP_PKEY* key) {
  writeFile(path, [&](FILE* f) { return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1; });
}

CertPtr readCert(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  check(file != nullptr, "opening the CA certificate");
  CertPtr cert(PEM_read_X509(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  check(cert != nullptr, "reading the CA certificate");
  return cert;
}

KeyPtr readKey(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  check(file != nullptr, "opening a key");
  KeyPtr key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  check(key != nullptr, "reading a key");
  return key;
}

constexpr long kDay = 24 * 3600;
// Clients that connect by address compare it with IP entries, not DNS names, so both kinds are
// needed.
constexpr char kLocalNames[] = "DNS:localhost,IP:127.0.0.1";

}  // namespace

TestPki MakeTestPki(const std::string& dir) {
  TestPki pki;
  pki.dir = dir;
  pki.caCert = dir + "/ca.crt";
  pki.caKey = dir + "/ca.key";
  pki.serverKey = dir + "/server.key";
  const KeyPtr caKey = newKey();
  const KeyPtr serverKey = newKey();
  const CertPtr ca = makeCertificate("vexa test CA", caKey.get(), nullptr, nullptr, true, {}, {-kDay, 30 * kDay});
  writeCert(pki.caCert, ca.get());
  writeKey(pki.caKey, caKey.get());
  pki.caDir = dir + "/ca-dir";
  std::filesystem::create_directories(pki.caDir);
  char hashName[32];
  // OpenSSL looks for the subject hash as eight hex digits and a counter, 0 for the first
  // certificate with that hash: 0xabc123 becomes "/00abc123.0".
  std::snprintf(hashName, sizeof hashName, "/%08lx.0", X509_subject_name_hash(ca.get()));
  writeCert(pki.caDir + hashName, ca.get());
  writeKey(pki.serverKey, serverKey.get());

  const auto issue = [&](const std::string& name, const CertPtr& cert) {
    CertificateFiles files{dir + "/" + name + ".crt", pki.serverKey};
    writeCert(files.cert, cert.get());
    return files;
  };
  pki.good = issue("good", makeCertificate("localhost", serverKey.get(), ca.get(), caKey.get(), false, kLocalNames,
                                           {-3600, 2 * kDay}));
  pki.selfSigned = issue("self-signed", makeCertificate("localhost", serverKey.get(), nullptr, nullptr, false,
                                                        kLocalNames, {-3600, 2 * kDay}));
  pki.otherHost = issue("other-host", makeCertificate("other-host.invalid", serverKey.get(), ca.get(), caKey.get(),
                                                      false, "DNS:other-host.invalid", {-3600, 2 * kDay}));
  // The window runs from three days ago to one day ago; names, key and signer are those of `good`,
  // so the dates alone set it apart.
  pki.expired = issue("expired", makeCertificate("localhost", serverKey.get(), ca.get(), caKey.get(), false,
                                                 kLocalNames, {-3 * kDay, -kDay}));
  return pki;
}

CertificateFiles MakeCertificateWithCrl(const TestPki& pki, const std::string& name, const std::string& crlUrl,
                                        const std::string& revokedCrlFile) {
  const CertPtr ca = readCert(pki.caCert);
  const KeyPtr caKey = readKey(pki.caKey);
  const KeyPtr serverKey = readKey(pki.serverKey);
  const CertPtr cert = makeCertificate("localhost", serverKey.get(), ca.get(), caKey.get(), false, kLocalNames,
                                       {-3600, 2 * kDay}, crlUrl);
  // A `name` already used in the folder, such as "good", would overwrite that certificate.
  CertificateFiles files{pki.dir + "/" + name + ".crt", pki.serverKey};
  writeCert(files.cert, cert.get());
  if (revokedCrlFile.empty()) return files;

  CrlPtr crl(X509_CRL_new());
  check(crl != nullptr, "X509_CRL_new");
  // Also counted from zero: 1 means a v2 CRL.
  X509_CRL_set_version(crl.get(), 1);
  X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(ca.get()));
  // A null first argument makes OpenSSL allocate a new time. The set1 calls and the revocation
  // date store copies, so both times are freed below.
  ASN1_TIME* now = X509_gmtime_adj(nullptr, -3600);
  ASN1_TIME* next = X509_gmtime_adj(nullptr, kDay);
  X509_CRL_set1_lastUpdate(crl.get(), now);
  X509_CRL_set1_nextUpdate(crl.get(), next);
  X509_REVOKED* revoked = X509_REVOKED_new();
  X509_REVOKED_set_serialNumber(revoked, X509_get_serialNumber(cert.get()));
  X509_REVOKED_set_revocationDate(revoked, now);
  // add0 passes ownership of `revoked` to the CRL, so it must not be freed here.
  X509_CRL_add0_revoked(crl.get(), revoked);
  ASN1_TIME_free(now);
  ASN1_TIME_free(next);
  X509_CRL_sort(crl.get());
  check(X509_CRL_sign(crl.get(), caKey.get(), EVP_sha256()) > 0, "signing the CRL");
  // Written as binary DER, unlike the certificates and keys, which are PEM.
  writeFile(revokedCrlFile, [&](FILE* f) { return i2d_X509_CRL_fp(f, crl.get()) == 1; });
  return files;
}

}  // namespace vexa::testing
