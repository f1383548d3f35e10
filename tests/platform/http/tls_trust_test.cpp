#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/http/tls_trust.h"
#include "platform/text/text.h"
#include "support/temp_dir.h"

namespace vexa::platform::http {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string pemBlock(const std::string& kind, const std::string& der) {
  return "-----BEGIN " + kind + "-----\n" + text::Base64Encode(der) + "\n-----END " + kind + "-----\n";
}

TEST(TlsTrust, PemCertificatesTakesOnlyWholeCertificateBlocks) {
  struct Case {
    std::string name;
    std::string pem;
    std::vector<std::string> expected;
  };
  const std::string folded = "-----BEGIN CERTIFICATE-----\r\nZm9v\r\nYmFy\r\n-----END CERTIFICATE-----\r\n";
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"text without blocks", "just some words\n", {}},
      {"one", pemBlock("CERTIFICATE", "first"), {"first"}},
      {"lines folded with CR LF", folded, {"foobar"}},
      {"text around and a key between",
       "Bundle of two\n" + pemBlock("CERTIFICATE", "one") + pemBlock("PRIVATE KEY", "secret") + "comment\n" +
           pemBlock("CERTIFICATE", "two"),
       {"one", "two"}},
      {"a block that does not decode is passed over",
       "-----BEGIN CERTIFICATE-----\n***\n-----END CERTIFICATE-----\n" + pemBlock("CERTIFICATE", "good"),
       {"good"}},
      {"an unterminated block is not a certificate", "-----BEGIN CERTIFICATE-----\nZm9v\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PemCertificates(c.pem), c.expected) << c.name;
  }
}

TEST(TlsTrust, CaFileThatCannotServeIsNamedWithTheReason) {
  vexa::testing::TempDir dir;
  const std::string good = dir.Write("good.pem", pemBlock("CERTIFICATE", "der bytes"));
  const std::string keyOnly = dir.Write("key.pem", pemBlock("PRIVATE KEY", "secret"));
  const std::string missing = dir.Path() + "/missing.pem";

  const auto loaded = LoadCaFile(good);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_THAT(*loaded, ElementsAre("der bytes"));

  const auto noCertificate = LoadCaFile(keyOnly);
  ASSERT_FALSE(noCertificate.has_value());
  EXPECT_THAT(noCertificate.error(), AllOf(HasSubstr(keyOnly), HasSubstr("SSL_CERT_FILE"), HasSubstr("no PEM")));

  const auto unreadable = LoadCaFile(missing);
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_THAT(unreadable.error(), AllOf(HasSubstr(missing), HasSubstr("cannot be read")));

  // A folder is no CA file either.
  EXPECT_FALSE(LoadCaFile(dir.Path()).has_value());
}

TEST(TlsTrust, CheckTrustSettingsRefusesWhatCannotServe) {
  vexa::testing::TempDir dir;
  const std::string good = dir.Write("ca.pem", pemBlock("CERTIFICATE", "der"));
  const std::string file = dir.Write("plain.txt", "not a folder");
  EXPECT_TRUE(CheckTrustSettings({}).has_value());
  EXPECT_TRUE(CheckTrustSettings({.caFile = good}).has_value());
  EXPECT_TRUE(CheckTrustSettings({.caDir = dir.Path()}).has_value());
  EXPECT_FALSE(CheckTrustSettings({.caFile = dir.Path() + "/none.pem"}).has_value());
  const auto notFolder = CheckTrustSettings({.caDir = file});
  ASSERT_FALSE(notFolder.has_value());
  EXPECT_THAT(notFolder.error(), AllOf(HasSubstr(file), HasSubstr("SSL_CERT_DIR")));
}

TEST(TlsTrust, LibraryMessagesAreClassified) {
  struct Case {
    const char* message;
    bool certificateFailure;
    TlsProblem expected;
  };
  const std::vector<Case> cases = {
      // OpenSSL through libcurl
      {"SSL certificate problem: self-signed certificate", true, TlsProblem::kUntrusted},
      {"SSL certificate problem: unable to get local issuer certificate", true, TlsProblem::kUntrusted},
      {"SSL certificate problem: certificate has expired", true, TlsProblem::kExpired},
      {"SSL certificate problem: certificate is not yet valid", true, TlsProblem::kExpired},
      {"SSL certificate problem: certificate revoked", true, TlsProblem::kRevoked},
      {"SSL: no alternative certificate subject name matches target host name 'localhost'", true,
       TlsProblem::kHostName},
      {"SSL: certificate subject name 'a.test' does not match target host name 'b.test'", true, TlsProblem::kHostName},
      {"error:0A000102:SSL routines::unsupported protocol", false, TlsProblem::kVersion},
      {"error:0A00042E:SSL routines::tlsv1 alert protocol version", false, TlsProblem::kVersion},
      {"OpenSSL SSL_connect: SSL_ERROR_SYSCALL in connection to localhost:4433 ", false,
       TlsProblem::kClosedInHandshake},
      {"OpenSSL SSL_connect: Connection reset by peer in connection to localhost:4433 ", false,
       TlsProblem::kClosedInHandshake},
      {"error:0A000410:SSL routines::sslv3 alert handshake failure", false, TlsProblem::kHandshake},
      // Schannel through libcurl
      {"schannel: failed to receive handshake, SSL/TLS connection failed", false, TlsProblem::kClosedInHandshake},
      {"schannel: next InitializeSecurityContext failed: SEC_E_UNSUPPORTED_FUNCTION (0x80090302)", false,
       TlsProblem::kVersion},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyTlsMessage(c.message, c.certificateFailure), c.expected) << c.message;
  }
}

TEST(TlsTrust, DescriptionsNameTheHostTheCauseAndKeepTheLibraryWords) {
  EXPECT_EQ(DescribeTlsProblem(TlsProblem::kExpired, "api.test", "certificate has expired"),
            "the certificate of api.test has expired or is not valid yet (certificate has expired)");
  EXPECT_EQ(DescribeTlsProblem(TlsProblem::kVersion, "api.test", ""),
            "the server's TLS version is too old: api.test offers less than TLS 1.2");
  // Only an untrusted certificate gets the hint; the library's raw words never stand alone.
  EXPECT_THAT(DescribeTlsProblem(TlsProblem::kUntrusted, "api.test", "self-signed certificate"),
              AllOf(HasSubstr("api.test is not trusted (self-signed certificate)"), HasSubstr("SSL_CERT_FILE")));
  EXPECT_EQ(DescribeTlsProblem(TlsProblem::kClosedInHandshake, "api.test", "SSL_ERROR_SYSCALL"),
            "api.test closed the connection during the TLS handshake (SSL_ERROR_SYSCALL)");
  EXPECT_EQ(DescribeTlsProblem(TlsProblem::kOther, "api.test", "as it was"), "as it was");
}

TEST(TlsTrust, HostOfUrl) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://api.test/x?y", "api.test"},          {"https://api.test:8443/x", "api.test"},
      {"https://user:pw@api.test:8443", "api.test"}, {"https://[::1]:8443/x", "::1"},
      {"https://127.0.0.1#frag", "127.0.0.1"},       {"https://a.test/p@q", "a.test"},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(HostOfUrl(url), host) << url;
  EXPECT_THAT(HostOfUrl("https:///x"), IsEmpty());
}

}  // namespace
}  // namespace vexa::platform::http
