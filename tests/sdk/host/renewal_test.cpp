// The plugin context's token renewal: the request it sends, where it sends it, and what ends up
// in the host's configuration files, after success and after every kind of failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/http/transport.h"
#include "sdk/cirrane/authentication/iam/iam.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/plugin/token_renewal.h"
#include "support/fake_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vexa::sdk::plugin {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using vexa::testing::FakeServer;
using vexa::testing::Reply;
using vexa::testing::ScopedEnv;
using vexa::testing::TempDir;
namespace auth = cirrane::authentication;

// A host configuration in a temporary directory and a context over it. The client settings and
// IAM_ENDPOINT are cleared so that the machine's own environment plays no part.
class RenewalTest : public ::testing::Test {
 protected:
  RenewalTest()
      : env_({{"IAM_ENDPOINT", std::nullopt},
              {"CUMULO_IAM_CLIENT_ID", std::nullopt},
              {"CIRRANE_IAM_CLIENT_ID", std::nullopt},
              {"CUMULO_IAM_CLIENT_SECRET", std::nullopt},
              {"CIRRANE_IAM_CLIENT_SECRET", std::nullopt}}) {}

  void writeHost(const std::string& iamEndpoint) {
    dir_.Write("config.json", nlohmann::json{{"IAMEndpoint", iamEndpoint},
                                             {"IAMToken", "Bearer old"},
                                             {"IAMRefreshToken", "RT-old"},
                                             {"Locale", "en_US"},
                                             {"FromANewerHost", {{"kept", true}}}}
                                  .dump(2));
  }
  void writeCF(const std::string& authEndpoint, const std::string& target = "https://api.example") {
    dir_.Write(".cf/config.json", nlohmann::json{{"ConfigVersion", 3},
                                                 {"Target", target},
                                                 {"APIVersion", "3.1"},
                                                 {"AuthorizationEndpoint", authEndpoint},
                                                 {"AccessToken", "bearer old"},
                                                 {"RefreshToken", "URT-old"}}
                                      .dump(2));
  }
  std::unique_ptr<PluginContext> open() {
    return NewPluginContext(
        cirrane::models::NewDiskPersistor(dir_.Path() + "/.cf/config.json"),
        cirrane::models::NewDiskPersistor(dir_.Path() + "/config.json"),
        [this](const Error& e) { errors_.push_back(e.Text()); },
        NewPluginConfig(cirrane::models::NewDiskPersistor(dir_.Path() + "/p/config.json"),
                        [this](const Error& e) { errors_.push_back(e.Text()); }),
        dir_.Path() + "/p");
  }
  nlohmann::json hostFile() const { return nlohmann::json::parse(dir_.Read("config.json")); }
  nlohmann::json cfFile() const { return nlohmann::json::parse(dir_.Read(".cf/config.json")); }

  ScopedEnv env_;
  TempDir dir_;
  std::vector<std::string> errors_;
};

TEST_F(RenewalTest, IAMRenewalStoresTheNewTokensByRawWrite) {
  FakeServer server;
  server.On(
      "POST", "/identity/token",
      Reply::Json(200, R"({"access_token":"AT-new","refresh_token":"RT-new","token_type":"Bearer",
                                "expiration":1700000000})"));
  writeHost(server.URL());
  env_.Set("CUMULO_IAM_CLIENT_ID", "host-cli")
      .Set("CIRRANE_IAM_CLIENT_SECRET", "configured-secret");
  auto ctx = open();

  auto token = ctx->RefreshIAMToken();
  ASSERT_TRUE(token.has_value()) << token.error().Text();
  EXPECT_EQ(*token, "Bearer AT-new");
  EXPECT_EQ(ctx->IAMToken(), "Bearer AT-new");
  EXPECT_EQ(ctx->IAMRefreshToken(), "RT-new");

  const auto sent = server.OnlyRequest();
  EXPECT_EQ(sent.body, "grant_type=refresh_token&refresh_token=RT-old&response_type=cloud_iam");
  EXPECT_EQ(sent.Header("Authorization"),
            auth::BasicAuthorization("host-cli", "configured-secret"));

  const auto file = hostFile();
  EXPECT_EQ(file.value("IAMToken", ""), "Bearer AT-new");
  EXPECT_EQ(file.value("IAMRefreshToken", ""), "RT-new");
  EXPECT_EQ(file["FromANewerHost"], (nlohmann::json{{"kept", true}}))
      << "a raw write keeps unknown keys";
  EXPECT_FALSE(file.contains("SDKVersion")) << "a raw write does not stamp the record";
  EXPECT_TRUE(errors_.empty());
}

TEST_F(RenewalTest, IAMClientSettingsHaveDefaults) {
  const auto defaults = HostIAMClientSettings();
  EXPECT_EQ(defaults.ClientID, "cumulo");
  EXPECT_EQ(defaults.ClientSecret, "");
  EXPECT_EQ(defaults.UAAClientID, "cf");
  EXPECT_EQ(defaults.UAAClientSecret, "");

  FakeServer server;
  server.On("POST", "/identity/token",
            Reply::Json(200, R"({"access_token":"A","token_type":"Bearer"})"));
  writeHost(server.URL());
  ASSERT_TRUE(open()->RefreshIAMToken().has_value());
  EXPECT_EQ(server.OnlyRequest().Header("Authorization"), auth::BasicAuthorization("cumulo", ""));
}

TEST_F(RenewalTest, IAMEndpointFromTheEnvironmentWins) {
  FakeServer recorded;  // named by the host record; must not be asked
  FakeServer fromEnv;
  fromEnv.On("POST", "/identity/token",
             Reply::Json(200, R"({"access_token":"A","token_type":"Bearer"})"));
  writeHost(recorded.URL());
  env_.Set("IAM_ENDPOINT", fromEnv.URL());
  ASSERT_TRUE(open()->RefreshIAMToken().has_value());
  EXPECT_EQ(fromEnv.Requests().size(), 1u);
  EXPECT_TRUE(recorded.Requests().empty());
}

TEST_F(RenewalTest, MissingIAMEndpointSendsNothing) {
  writeHost("");
  const std::string before = dir_.Read("config.json");
  env_.Set("IAM_ENDPOINT", "");
  auto token = open()->RefreshIAMToken();
  ASSERT_FALSE(token.has_value());
  EXPECT_EQ(token.error().Text(), "IAM endpoint is not set");
  EXPECT_EQ(dir_.Read("config.json"), before);
}

TEST_F(RenewalTest, FailedIAMRenewalLeavesTokensAndFileUnchanged) {
  Reply closed;
  closed.closeWithoutReply = true;
  Reply cut = Reply::Json(200, R"({"access_token":"AT-new","token_type":"Bearer"})");
  cut.cutAfter = 10;
  Reply stalled = Reply::Json(200, R"({"access_token":"AT-new","token_type":"Bearer"})");
  stalled.delay = std::chrono::seconds(20);  // the server's stop ends the wait
  const std::string code = std::string(auth::iam::kErrorCodePrefix) + "NIM0408E";
  struct Case {
    const char* name;
    Reply reply;
    std::string want;
  } cases[] = {
      {"refresh token expired",
       Reply::Json(400, R"({"errorCode":")" + code + R"(","errorMessage":"too old"})"), "too old"},
      {"body not json", Reply::With(500, "text/html", "<p>down</p>"),
       "Error response from server. Status code: 500; message: <p>down</p>"},
      {"empty answer", Reply::Json(200, ""), "empty response body"},
      {"answer not json", Reply::With(200, "text/plain", "token=1"), "parse error"},
      {"answer without access token", Reply::Json(200, R"({"refresh_token":"RT-new"})"),
       "the token server's answer holds no access token"},
      {"body cut short", cut, "Error reading response: "},
      {"connection closed", closed, "/identity/token\": "},
      {"server stalls", stalled, "timed out"},
  };
  platform::http::SetDefaultTimeoutForTesting(std::chrono::milliseconds(500));
  for (auto& c : cases) {
    FakeServer server;
    server.On("POST", "/identity/token", c.reply);
    writeHost(server.URL());
    const std::string before = dir_.Read("config.json");
    auto ctx = open();
    auto token = ctx->RefreshIAMToken();
    ASSERT_FALSE(token.has_value()) << c.name;
    EXPECT_THAT(token.error().Text(), HasSubstr(c.want)) << c.name;
    EXPECT_EQ(ctx->IAMToken(), "Bearer old") << c.name;
    EXPECT_EQ(ctx->IAMRefreshToken(), "RT-old") << c.name;
    EXPECT_EQ(dir_.Read("config.json"), before) << c.name;
  }
  platform::http::SetDefaultTimeoutForTesting(std::chrono::seconds(30));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(RenewalTest, RefusedIAMRenewalKeepsItsType) {
  FakeServer server;
  server.On(
      "POST", "/identity/token",
      Reply::Json(401, R"({"errorCode":")" + std::string(auth::iam::kErrorCodePrefix) +
                           R"(NIM0407E","errorMessage":"m","errorDetails":"token revoked"})"));
  writeHost(server.URL());
  auto token = open()->RefreshIAMToken();
  ASSERT_FALSE(token.has_value());
  ASSERT_NE(token.error().As<auth::InvalidTokenError>(), nullptr);
  EXPECT_EQ(token.error().As<auth::InvalidTokenError>()->Description, "token revoked");
}

TEST_F(RenewalTest, AnswerWithoutRefreshTokenKeepsTheStoredOne) {
  FakeServer server;
  server.On("POST", "/identity/token",
            Reply::Json(200, R"({"access_token":"A","token_type":"Bearer"})"));
  writeHost(server.URL());
  auto ctx = open();
  ASSERT_TRUE(ctx->RefreshIAMToken().has_value());
  EXPECT_EQ(hostFile().value("IAMToken", ""), "Bearer A");
  EXPECT_EQ(hostFile().value("IAMRefreshToken", ""), "RT-old");
}

TEST_F(RenewalTest, UAARenewalStoresTheNewTokensInTheCloudFoundryFile) {
  FakeServer server;
  server.On("POST", "/oauth/token",
            Reply::Json(
                200, R"({"access_token":"UAT","refresh_token":"URT-new","token_type":"bearer"})"));
  writeCF(server.URL());
  auto ctx = open();
  auto token = ctx->CF().RefreshUAAToken();
  ASSERT_TRUE(token.has_value()) << token.error().Text();
  EXPECT_EQ(*token, "bearer UAT");
  EXPECT_EQ(ctx->CF().UAAToken(), "bearer UAT");
  EXPECT_EQ(ctx->CF().UAARefreshToken(), "URT-new");
  const auto sent = server.OnlyRequest();
  EXPECT_EQ(sent.body, "grant_type=refresh_token&refresh_token=URT-old&response_type=uaa&scope=");
  EXPECT_EQ(sent.Header("Authorization"), auth::BasicAuthorization("cf", ""));
  const auto file = cfFile();
  EXPECT_EQ(file.value("AccessToken", ""), "bearer UAT");
  EXPECT_EQ(file.value("RefreshToken", ""), "URT-new");
  EXPECT_EQ(file.value("AuthorizationEndpoint", ""), server.URL());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(RenewalTest, UAARenewalNeedsACloudFoundryTarget) {
  FakeServer server;  // must not be asked
  writeCF(server.URL(), "");
  const std::string before = dir_.Read(".cf/config.json");
  auto token = open()->CF().RefreshUAAToken();
  ASSERT_FALSE(token.has_value());
  EXPECT_EQ(token.error().Text(), "CloudFoundry API endpoint is not set");
  EXPECT_EQ(dir_.Read(".cf/config.json"), before);
}

TEST_F(RenewalTest, RefusedUAARenewalLeavesTheFileUnchanged) {
  FakeServer server;
  server.On("POST", "/oauth/token",
            Reply::Json(400, R"({"error":"invalid_grant","error_description":"expired"})"));
  writeCF(server.URL());
  const std::string before = dir_.Read(".cf/config.json");
  auto ctx = open();
  auto token = ctx->CF().RefreshUAAToken();
  ASSERT_FALSE(token.has_value());
  ASSERT_NE(token.error().As<auth::InvalidGrantTypeError>(), nullptr);
  EXPECT_EQ(token.error().Text(), "Invalid grant type: expired");
  EXPECT_EQ(ctx->CF().UAAToken(), "bearer old");
  EXPECT_EQ(dir_.Read(".cf/config.json"), before);
}

}  // namespace
}  // namespace vexa::sdk::plugin
