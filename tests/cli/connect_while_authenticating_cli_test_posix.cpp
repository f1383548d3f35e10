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

INSTANTIATE_TEST_SUITE_P(Builds, ConnectWhileAuthenticating, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WindowsUnderWine" : "Linux";
                         });

}  // namespace
}  // namespace vexa::testing
