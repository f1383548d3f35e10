// Certificates for TLS tests, made when a test asks for them: a test certificate authority and
// server certificates that are good, self-signed, for another host, expired, or that point at a
// revocation list. Files are PEM; every server certificate uses the same RSA key, so that servers
// limited to old protocol versions with RSA key exchange can use any of them.
#pragma once

#include <string>

namespace vexa::testing {

struct CertificateFiles {
  std::string cert;  // PEM certificate
  std::string key;   // PEM private key, unencrypted
};

struct TestPki {
  std::string dir;
  std::string caCert;  // the test CA, alone in its file
  std::string caKey;
  std::string caDir;            // a folder that holds the CA under its hash name, as OpenSSL looks it up
  std::string serverKey;        // the key of every server certificate
  CertificateFiles good;        // localhost and 127.0.0.1, signed by the CA, valid now
  CertificateFiles selfSigned;  // localhost and 127.0.0.1, signed by itself
  CertificateFiles otherHost;   // only "other-host.invalid", signed by the CA
  CertificateFiles expired;     // localhost and 127.0.0.1, signed by the CA, expired yesterday
};

// Writes the files into `dir` (which must exist) and names them. Throws std::runtime_error when
// the TLS library cannot make them.
TestPki MakeTestPki(const std::string& dir);

// A server certificate `name`.pem for localhost and 127.0.0.1 in the folder of `pki`, signed by its CA, whose
// revocation list is to be fetched from `crlUrl`. When `revokedCrlFile` is not empty, a CRL of the CA that revokes the
// certificate is written there too.
CertificateFiles MakeCertificateWithCrl(const TestPki& pki, const std::string& name, const std::string& crlUrl,
                                        const std::string& revokedCrlFile);

}  // namespace vexa::testing
