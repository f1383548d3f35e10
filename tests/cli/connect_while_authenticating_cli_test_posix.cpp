// A command's two connections overlap: the service's connection (with its TLS handshake) is made
// while the token request runs, and the service request goes out on it once the token is there.
// The token endpoint holds its answer until the service has seen a connection, so a build that
// made the connections one after the other would wait there in vain. The rows run against the
// Linux build, and against the Windows build under wine when the run names it in VEXA_WINE_VEXA.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_server.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"
#include "support/wine.h"

namespace vexa::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr auto kPatience = std::chrono::seconds(10);
constexpr char kProfiles[] = R"({"p1":{"name":"One"}})";
constexpr char kToken[] = R"({"access_token":"tok-1","refresh_token":"r","token_type":"Bearer",)"
                          R"("expires_in":3600,"expiration":4102444800})";
constexpr char kRefusal[] = R"({"errorMessage":"Provided API key could not be found."})";

struct Row {
  const char* name;
  int tokenStatus;
  int status;
  std::string errHas;
};

class ConnectWhileAuthenticating : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    pki_ = new TestPki(MakeTestPki(dir_->Path()));
  }
  static void TearDownTestSuite() {
    delete pki_;
    delete dir_;
  }
  void SetUp() override {
    if (GetParam() && WineVexa().empty())
      GTEST_SKIP() << "the Windows build runs here only when VEXA_WINE_VEXA names it";
  }

  static TempDir* dir_;
  static TestPki* pki_;
};

TempDir* ConnectWhileAuthenticating::dir_ = nullptr;
TestPki* ConnectWhileAuthenticating::pki_ = nullptr;

TEST_P(ConnectWhileAuthenticating, TheServiceConnectionIsMadeBeforeTheTokenIsAnswered) {
  const bool windows = GetParam();
  const std::vector<Row> rows = {
      {"token given", 200, 0, ""},
      {"token refused: the prepared connection is closed unused", 400, 1, kRefusal},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HeldReply held;  // outlives the servers, whose reply refers to it
    FakeServer token(pki_->good), service(pki_->good);
    token.On("POST", "/identity/token",
             held.Until(Reply::Json(row.tokenStatus, row.tokenStatus == 200 ? kToken : kRefusal), service, kPatience));
    if (row.tokenStatus == 200) service.On("GET", "/api/v1/profiles", Reply::Json(200, kProfiles));

    TempDir cwd;
    // By name, as users write them: the name is looked up while the token request runs.
    const auto byName = [](const FakeServer& server) {
      return "https://localhost:" + server.URL().substr(server.URL().rfind(':') + 1);
    };
    cwd.Write("orvane-credentials.env", "ZQX_SERVICE_URL=" + byName(service) +
                                            "/api\nZQX_SERVICE_APIKEY=key-0123\nZQX_SERVICE_VERSION=2023-06-01\n");
    const std::map<std::string, std::string> env{
        {"IAM_ENDPOINT", byName(token)},
        {"CUMULO_CONFIG_HOME", windows ? WindowsPath(cwd.Path() + "/config") : cwd.Path() + "/config"},
        {"SSL_CERT_FILE", windows ? WindowsPath(pki_->caCert) : pki_->caCert}};
    const std::vector<std::string> args{"zantic", "profiles", "--output", "json"};
    const ProcessResult result = windows ? RunWineVexa(args, env, cwd.Path()) : RunVexa(args, env, cwd.Path());

    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, row.status) << result.err;
    EXPECT_THAT(result.err, HasSubstr(row.errHas));
    EXPECT_TRUE(held.OtherConnectedFirst());
    ASSERT_TRUE(service.WaitUntilAllClosed(kPatience));
    ASSERT_EQ(service.Connections().size(), 1u);
    if (row.tokenStatus == 200) {
      EXPECT_THAT(result.out, HasSubstr(R"("name": "One")"));
      const RecordedRequest sent = service.OnlyRequest();
      EXPECT_EQ(sent.Header("Authorization"), "Bearer tok-1");
      EXPECT_GT(sent.arrived, held.Sent());
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(service.Connections()[0].bytesReceived, 0u);
      EXPECT_THAT(service.Requests(), IsEmpty());
    }
  }
}

// A command that fails before it would send anything connects to neither host: the service's
// connection is made only beside a token request that is under way.
TEST_P(ConnectWhileAuthenticating, ACommandThatFailsBeforeSendingConnectsNowhere) {
  const bool windows = GetParam();
  struct Early {
    const char* name;
    std::vector<std::string> args;
    bool withApiKey;
    std::string errHas;
  };
  const std::vector<Early> rows = {
      {"a flag", {"zantic", "profiles", "--nope"}, true, "unknown flag: --nope"},
      {"the credentials", {"zantic", "profiles"}, false, "Credentials for the Zantic Service must be provided."},
      {"a query that does not compile", {"zantic", "profiles", "-j", "[["}, true, "Error compiling the JmesPath query"},
      {"a JSON flag",
       {"zantic", "analyze", "--unstructured", "[{\"text\":", "--annotator-flows", "[]"},
       true,
       "Error parsing flag 'unstructured' as JSON"},
  };
  FakeServer token(pki_->good), service(pki_->good);
  for (const Early& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir cwd;
    cwd.Write("orvane-credentials.env", "ZQX_SERVICE_URL=" + service.URL() + "/api\n" +
                                            (row.withApiKey ? "ZQX_SERVICE_APIKEY=key-0123\n" : "") +
                                            "ZQX_SERVICE_VERSION=2023-06-01\n");
    const std::map<std::string, std::string> env{
        {"IAM_ENDPOINT", token.URL()},
        {"CUMULO_CONFIG_HOME", windows ? WindowsPath(cwd.Path() + "/config") : cwd.Path() + "/config"},
        {"SSL_CERT_FILE", windows ? WindowsPath(pki_->caCert) : pki_->caCert}};
    const ProcessResult result = windows ? RunWineVexa(row.args, env, cwd.Path()) : RunVexa(row.args, env, cwd.Path());
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr(row.errHas));
  }
  // Each run has ended: a connection that one made waits in the queue of its server, whose
  // accepting thread takes it at once.
  constexpr auto kQueued = std::chrono::milliseconds(300);
  EXPECT_FALSE(token.WaitForConnections(1, kQueued));
  EXPECT_FALSE(service.WaitForConnections(1, kQueued));
}

INSTANTIATE_TEST_SUITE_P(Builds, ConnectWhileAuthenticating, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WindowsUnderWine" : "Linux";
                         });

}  // namespace
}  // namespace vexa::testing
