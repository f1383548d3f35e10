// HTTPS tried the way an attacker's server would try it. Each row is a pair of servers on
// 127.0.0.1 (the token endpoint and the service) and the trust the run is given; the good row
// must be accepted, every other one refused before the server sees a request. The rows run
// against the Linux build, and against the Windows build under wine when the run names it in
// VEXA_WINE_VEXA (scripts/test-windows does), with the same expectations.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/service_fixture.h"
#include "support/fake_server.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"
#include "support/wine.h"
#include "tools/standin/standin.h"

namespace vexa::testing {
namespace {

using ::testing::HasSubstr;

constexpr char kApiKey[] = "tls-table-key";
constexpr char kText[] = R"([{"text":"Patient has lung cancer, but did not smoke."}])";
constexpr char kFlow[] = R"([{"flow":{"elements":[{"annotator":{"name":"concept_detection"}}],"async":false}}])";

// A TLS server that reads the client's first handshake bytes and closes the connection.
class HandshakeCloser {
 public:
  HandshakeCloser() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stopping_) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) continue;
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        ++connections_;
        pollfd hello{client, POLLIN, 0};
        char bytes[512];
        if (::poll(&hello, 1, 5000) > 0) (void)::recv(client, bytes, sizeof bytes, 0);
        ::close(client);
      }
    });
  }
  ~HandshakeCloser() {
    stopping_ = true;
    thread_.join();
    ::close(fd_);
  }
  int Port() const { return port_; }
  int Connections() const { return connections_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

enum class Server {
  kGood,
  kSelfSigned,
  kOtherHost,
  kExpired,
  kTls10,
  kTls13,
  kClosesInHandshake,
  kCrlUnreachable,
  kRevoked
};
enum class Trust { kTestCa, kTestCaFolder, kSystem, kMissingFile, kFileWithoutCertificate };

struct Row {
  const char* name;
  Server token;    // the server of the token endpoint
  Server service;  // the server of the service; the same one when it equals `token`
  Trust trust;
  int status;
  std::vector<std::string> errHas;           // parts of standard error
  std::map<std::string, std::string> env{};  // more settings
  std::string credentialsExtra{};            // more lines of the credentials file
  bool linuxOnly = false;
  bool windowsOnly = false;
  bool byAddress = false;  // the URLs name 127.0.0.1 instead of localhost
};

// The servers of one row: stand-ins with the row's certificates, or the closer.
class Servers {
 public:
  // The certificates that are not part of the test PKI.
  struct Extra {
    CertificateFiles crlUnreachable;
    CertificateFiles revoked;
  };

  Servers(const TestPki& pki, const Extra& extra, const Row& row) {
    const std::string host = row.byAddress ? "127.0.0.1" : "localhost";
    tokenUrl_ = start(pki, extra, row.token, host, token_);
    if (row.service == row.token) {
      serviceUrl_ = tokenUrl_ + "/services/zantic/api";
      sameServer_ = true;
      return;
    }
    serviceUrl_ = start(pki, extra, row.service, host, service_) + "/services/zantic/api";
    if (service_.standin && token_.standin) service_.standin->AcceptTokensOf(*token_.standin);
  }
  ~Servers() {
    if (service_.standin) service_.standin->Stop();
    if (token_.standin) token_.standin->Stop();
  }
  const std::string& TokenBase() const { return tokenUrl_; }
  const std::string& ServiceURL() const { return serviceUrl_; }
  // Requests each server decrypted and answered; connections for the closer.
  int TokenServed() const { return token_.Served(); }
  int ServiceServed() const { return sameServer_ ? 0 : service_.Served(); }

 private:
  struct One {
    std::unique_ptr<tools::StandinService> standin;
    std::unique_ptr<HandshakeCloser> closer;
    int Served() const {
      if (standin) return static_cast<int>(standin->Served());
      return 0;  // the closer decrypts nothing
    }
  };

  static std::string start(const TestPki& pki, const Extra& extra, Server kind, const std::string& host, One& one) {
    if (kind == Server::kClosesInHandshake) {
      one.closer = std::make_unique<HandshakeCloser>();
      return "https://" + host + ":" + std::to_string(one.closer->Port());
    }
    tools::StandinOptions options{.apiKey = kApiKey};
    options.urlHost = host;
    const CertificateFiles* files = &pki.good;
    switch (kind) {
      case Server::kSelfSigned:
        files = &pki.selfSigned;
        break;
      case Server::kOtherHost:
        files = &pki.otherHost;
        break;
      case Server::kExpired:
        files = &pki.expired;
        break;
      case Server::kTls10:
        options.onlyTls10 = true;
        break;
      case Server::kTls13:
        options.onlyTls13 = true;
        break;
      case Server::kCrlUnreachable:
        files = &extra.crlUnreachable;
        break;
      case Server::kRevoked:
        files = &extra.revoked;
        break;
      case Server::kGood:
      case Server::kClosesInHandshake:
        break;
    }
    options.tlsCert = files->cert;
    options.tlsKey = files->key;
    one.standin = std::make_unique<tools::StandinService>(options);
    if (one.standin->Start() <= 0) throw std::runtime_error("the TLS stand-in did not start");
    return one.standin->IAMBase();
  }

  One token_, service_;
  std::string tokenUrl_, serviceUrl_;
  bool sameServer_ = false;
};

class TlsTable : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    pki_ = new TestPki(MakeTestPki(dir_->Path()));
    // A revocation list that cannot be fetched: nothing listens on a port that was just freed.
    int closedPort = 0;
    {
      HandshakeCloser probe;
      closedPort = probe.Port();
    }
    extra_ = new Servers::Extra;
    extra_->crlUnreachable = MakeCertificateWithCrl(*pki_, "crl-unreachable",
                                                    "http://127.0.0.1:" + std::to_string(closedPort) + "/ca.crl", "");
    // A revocation list that revokes its certificate, served over plain HTTP as CAs do.
    crlServer_ = new FakeServer();
    const std::string crlFile = dir_->Path() + "/revoked.crl";
    extra_->revoked = MakeCertificateWithCrl(*pki_, "revoked", crlServer_->URL() + "/revoked.crl", crlFile);
    const std::string crl = ReadFileText(crlFile);
    // Fetched once per run that checks it, or not at all where nothing checks revocation.
    for (int i = 0; i < 8; ++i) crlServer_->On("GET", "/revoked.crl", Reply::With(200, "application/pkix-crl", crl));
    noCertificate_ = new std::string(dir_->Write("no-certificate.pem",
                                                 "-----BEGIN PRIVATE KEY-----\nAAAA\n"
                                                 "-----END PRIVATE KEY-----\n"));
  }
  static void TearDownTestSuite() {
    delete noCertificate_;
    (void)crlServer_->TakeProblems();  // replies that no run asked for
    delete crlServer_;
    delete extra_;
    delete pki_;
    delete dir_;
  }

  void SetUp() override {
    if (GetParam() && WineVexa().empty())
      GTEST_SKIP() << "the Windows build runs here only when VEXA_WINE_VEXA names it";
  }

  // Runs the analysis through the build of this test against the row's servers.
  ProcessResult Analyze(const Row& row, const Servers& servers, bool windows) {
    TempDir cwd;
    cwd.Write("orvane-credentials.env", "ZQX_SERVICE_URL=" + servers.ServiceURL() + "\nZQX_SERVICE_APIKEY=" + kApiKey +
                                            "\nZQX_SERVICE_VERSION=2023-06-01\n" + row.credentialsExtra);
    const auto path = [windows](const std::string& p) { return windows ? WindowsPath(p) : p; };
    std::map<std::string, std::string> env{{"IAM_ENDPOINT", servers.TokenBase()},
                                           {"CUMULO_CONFIG_HOME", path(cwd.Path() + "/config")}};
    switch (row.trust) {
      case Trust::kTestCa:
        env["SSL_CERT_FILE"] = path(pki_->caCert);
        break;
      case Trust::kTestCaFolder:
        env["SSL_CERT_DIR"] = pki_->caDir;
        break;
      case Trust::kSystem:
        break;
      case Trust::kMissingFile:
        env["SSL_CERT_FILE"] = path(dir_->Path() + "/missing-ca.pem");
        break;
      case Trust::kFileWithoutCertificate:
        env["SSL_CERT_FILE"] = path(*noCertificate_);
        break;
    }
    for (const auto& [name, value] : row.env) env[name] = value;
    const std::vector<std::string> args{"zantic",   "analyze", "--unstructured", kText, "--annotator-flows", kFlow,
                                        "--output", "json"};
    if (!windows) return RunVexa(args, env, cwd.Path());
    return RunWineVexa(args, env, cwd.Path());
  }

  static TempDir* dir_;
  static TestPki* pki_;
  static Servers::Extra* extra_;
  static FakeServer* crlServer_;
  static std::string* noCertificate_;
};

TempDir* TlsTable::dir_ = nullptr;
TestPki* TlsTable::pki_ = nullptr;
Servers::Extra* TlsTable::extra_ = nullptr;
FakeServer* TlsTable::crlServer_ = nullptr;
std::string* TlsTable::noCertificate_ = nullptr;

constexpr char kSpecHint[] = "The connection failed because the SSL certificate is not valid.";
constexpr char kUntrusted[] = "is not trusted";
constexpr char kChecksOff[] = "Warning: the service's certificate is not checked (ZANTIC_ZQX_DISABLE_SSL=true ";

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"good certificate, test CA in SSL_CERT_FILE", Server::kGood, Server::kGood, Trust::kTestCa, 0, {}},
      {"good certificate, test CA in SSL_CERT_DIR",
       Server::kGood,
       Server::kGood,
       Trust::kTestCaFolder,
       0,
       {},
       {},
       {},
       true},
      {"good certificate, an unreachable revocation list",
       Server::kCrlUnreachable,
       Server::kCrlUnreachable,
       Trust::kTestCa,
       0,
       {}},
      // OpenSSL through libcurl fetches no revocation lists; Windows does.
      {"revoked",
       Server::kRevoked,
       Server::kRevoked,
       Trust::kTestCa,
       1,
       {"localhost has been revoked"},
       {},
       {},
       false,
       true},
      {"good certificate, reached by its IP address",
       Server::kGood,
       Server::kGood,
       Trust::kTestCa,
       0,
       {},
       {},
       {},
       false,
       false,
       true},
      {"certificate without the IP address it is reached by",
       Server::kOtherHost,
       Server::kOtherHost,
       Trust::kTestCa,
       1,
       {"not valid for the host name 127.0.0.1"},
       {},
       {},
       false,
       false,
       true},
      {"test CA not named: the system's trust does not hold it",
       Server::kGood,
       Server::kGood,
       Trust::kSystem,
       1,
       {kUntrusted, "localhost"}},
      {"self-signed", Server::kSelfSigned, Server::kSelfSigned, Trust::kTestCa, 1, {kUntrusted, "SSL_CERT_FILE"}},
      {"certificate for another host",
       Server::kOtherHost,
       Server::kOtherHost,
       Trust::kTestCa,
       1,
       {"not valid for the host name localhost"}},
      {"expired", Server::kExpired, Server::kExpired, Trust::kTestCa, 1, {"localhost has expired"}},
      {"TLS 1.0 only",
       Server::kTls10,
       Server::kTls10,
       Trust::kTestCa,
       1,
       {"the server's TLS version is too old: localhost offers less than TLS 1.2"}},
      // Wine's Schannel (8.0) offers TLS 1.2 at most, whatever the program asks of it: its
      // table of protocols has no TLS 1.3, even where libcurl asks for it (Windows reported as
      // build 20348 or later).
      {"TLS 1.3 only", Server::kTls13, Server::kTls13, Trust::kTestCa, 0, {}, {}, {}, true},
      {"closes during the handshake",
       Server::kClosesInHandshake,
       Server::kClosesInHandshake,
       Trust::kTestCa,
       1,
       {"localhost closed the connection during the TLS handshake"}},
      {"CA file missing", Server::kGood, Server::kGood, Trust::kMissingFile, 1, {"missing-ca.pem", "SSL_CERT_FILE"}},
      {"CA file without a certificate",
       Server::kGood,
       Server::kGood,
       Trust::kFileWithoutCertificate,
       1,
       {"no-certificate.pem", "holds no PEM certificate"}},
      // The service's own connection is checked as the token endpoint's is.
      {"service self-signed", Server::kGood, Server::kSelfSigned, Trust::kTestCa, 1, {kSpecHint, kUntrusted}},
      {"service expired", Server::kGood, Server::kExpired, Trust::kTestCa, 1, {kSpecHint, "has expired"}},
      {"service TLS 1.0 only", Server::kGood, Server::kTls10, Trust::kTestCa, 1, {"TLS version is too old"}},
      // Turning the service's checks off works, and says so, from each source that can do it.
      {"checks off in the environment",
       Server::kGood,
       Server::kSelfSigned,
       Trust::kTestCa,
       0,
       {std::string(kChecksOff) + "in the environment)"},
       {{"ZANTIC_ZQX_DISABLE_SSL", "true"}}},
      {"checks off in the credentials file",
       Server::kGood,
       Server::kSelfSigned,
       Trust::kTestCa,
       0,
       {std::string(kChecksOff) + "in the credentials file "},
       {},
       "ZANTIC_ZQX_DISABLE_SSL=true\n"},
      // A service binding has no such setting: it cannot turn checks off, silently or not.
      {"a service binding cannot turn checks off",
       Server::kGood,
       Server::kSelfSigned,
       Trust::kTestCa,
       1,
       {kUntrusted},
       {{"VCAP_SERVICES",
         R"({"zantic_zqx":[{"name":"zantic_zqx","credentials":{"disable_ssl":"true","DISABLE_SSL":"true"}}]})"}}},
      // Turned off, the service still needs TLS 1.2; the token endpoint keeps its checks.
      {"checks off, service on TLS 1.0",
       Server::kGood,
       Server::kTls10,
       Trust::kTestCa,
       1,
       {"TLS version is too old"},
       {{"ZANTIC_ZQX_DISABLE_SSL", "true"}}},
      {"checks off for the service, token endpoint self-signed",
       Server::kSelfSigned,
       Server::kGood,
       Trust::kTestCa,
       1,
       {kUntrusted},
       {{"ZANTIC_ZQX_DISABLE_SSL", "true"}}},
  };
  return table;
}

TEST_P(TlsTable, EveryRowIsAcceptedOrRefusedBeforeTheServerSeesARequest) {
  const bool windows = GetParam();
  for (const Row& row : rows()) {
    if ((windows && row.linuxOnly) || (!windows && row.windowsOnly)) continue;
    SCOPED_TRACE(row.name);
    const Servers servers(*pki_, *extra_, row);
    const ProcessResult result = Analyze(row, servers, windows);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, row.status) << result.err;
    for (const std::string& part : row.errHas) EXPECT_THAT(result.err, HasSubstr(part));
    // Turned off, checks are never silent: one line says so, whatever the run's outcome.
    const bool checksOff = row.env.contains("ZANTIC_ZQX_DISABLE_SSL") || !row.credentialsExtra.empty();
    EXPECT_EQ(result.err.find("Warning") != std::string::npos, checksOff);
    if (row.status == 0) {
      EXPECT_THAT(result.out, HasSubstr(R"("preferredName": "Malignant neoplasm of lung")"));
      // Standard error holds the one warning line, or nothing.
      if (checksOff) {
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      } else {
        EXPECT_EQ(result.err, "");
      }
      continue;
    }
    EXPECT_EQ(result.out, "");
    // Refused before anything was sent: the token endpoint answered at most the token request
    // (when only the service was refused) and the refused service decrypted nothing.
    const bool trustWorks = row.trust == Trust::kTestCa || row.trust == Trust::kTestCaFolder;
    EXPECT_EQ(servers.TokenServed(), trustWorks && row.token == Server::kGood ? 1 : 0);
    EXPECT_EQ(servers.ServiceServed(), 0);
  }
}

TEST_P(TlsTable, BothBuildsPrintTheSameBytesForTheGoodServer) {
  if (!GetParam()) GTEST_SKIP() << "compares the Windows build with the Linux build";
  const Row& good = rows().front();
  const Servers servers(*pki_, *extra_, good);
  const ProcessResult linux = Analyze(good, servers, false);
  const ProcessResult windows = Analyze(good, servers, true);
  EXPECT_EQ(linux.status, 0) << linux.err;
  EXPECT_EQ(windows.status, linux.status) << windows.err;
  EXPECT_EQ(windows.out, linux.out);
  EXPECT_EQ(windows.err, linux.err);
}

// The warning goes to standard error alone, so that what is piped from standard output stays
// the same in every format.
TEST_F(StandinCli, ChecksOffWarnOnStandardErrorInEveryFormat) {
  const std::string warning =
      "Warning: the service's certificate is not checked (ZANTIC_ZQX_DISABLE_SSL=1 in the environment); to trust "
      "your own certificate authority, name its PEM file in SSL_CERT_FILE instead\n";
  for (const char* format : {"json", "yaml", "table"}) {
    SCOPED_TRACE(format);
    const ProcessResult plain = Vexa({"zantic", "annotators", "--output", format});
    const ProcessResult off = Vexa({"zantic", "annotators", "--output", format}, {{"ZANTIC_ZQX_DISABLE_SSL", "1"}});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(off.err, warning);
    EXPECT_EQ(off.out, plain.out);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, TlsTable, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WindowsUnderWine" : "Linux";
                         });

}  // namespace
}  // namespace vexa::testing
