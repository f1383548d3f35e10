// The plugin context's token renewal: the request it sends, where it sends it, and what ends up
// in the host's configuration files, after success and after every kind of failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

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

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using vexa::testing::FakeServer;
using vexa::testing::Reply;
using vexa::testing::ScopedEnv;
using vexa::testing::TempDir;
namespace auth = cirrane::authentication;

// A file store on disk whose saves fail ("disk full") once `savesAllowed` of them have gone through.
class failingStore final : public cirrane::models::Persistor {
 public:
  // The limit covers Save and Update together. With 0 the first write fails already.
  failingStore(std::string path, int savesAllowed) : disk_(std::move(path)), savesAllowed_(savesAllowed) {}
  // Exists and Load are passed on without counting, so a context can still read its files when no
  // write is allowed.
  bool Exists() override { return disk_.Exists(); }
  Result<void> Load(cirrane::models::DataInterface& data) override { return disk_.Load(data); }
  Result<void> Save(cirrane::models::DataInterface& data) override {
    // The count is compared before it is lowered: starting from 1, the first call sees 1 and
    // passes, the second sees 0 and fails. Later calls see negative numbers and fail as well.
    if (savesAllowed_-- <= 0) return Fail("disk full");
    return disk_.Save(data);
  }
  Result<void> Update(cirrane::models::DataInterface& data, const std::function<Result<void>()>& change) override {
    // Fails before change is called, so neither the caller's data nor the file is touched by this
    // store.
    if (savesAllowed_-- <= 0) return Fail("disk full");
    return disk_.Update(data, change);
  }

 private:
  cirrane::models::DiskPersistor disk_;
  int savesAllowed_;
};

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
  std::unique_ptr<PluginContext> open(common::rest::Client renewals = {}) {
    return openOver(cirrane::models::NewDiskPersistor, std::move(renewals));
  }
  // The same over stores whose saves fail after the first `savesAllowed`.
  std::unique_ptr<PluginContext> openFailingAfter(int savesAllowed) {
    return openOver([savesAllowed](std::string path) -> std::unique_ptr<cirrane::models::Persistor> {
      return std::make_unique<failingStore>(std::move(path), savesAllowed);
    });
  }
  template <class MakeStore>
  std::unique_ptr<PluginContext> openOver(MakeStore makeStore, common::rest::Client renewals = {}) {
    return NewPluginContext(
        makeStore(dir_.Path() + "/.cf/config.json"), makeStore(dir_.Path() + "/config.json"),
        [this](const Error& e) { errors_.push_back(e.Text()); },
        NewPluginConfig(cirrane::models::NewDiskPersistor(dir_.Path() + "/p/config.json"),
                        [this](const Error& e) { errors_.push_back(e.Text()); }),
        dir_.Path() + "/p", std::move(renewals));
  }
  nlohmann::json hostFile() const { return nlohmann::json::parse(dir_.Read("config.json")); }
  nlohmann::json cfFile() const { return nlohmann::json::parse(dir_.Read(".cf/config.json")); }

  ScopedEnv env_;
  TempDir dir_;
  // Collects what the context and the plugin configuration report through their callbacks, in
  // order of arrival.
  std::vector<std::string> errors_;
};

TEST_F(RenewalTest, IAMRenewalStoresTheNewTokensByRawWrite) {
  FakeServer server;
  server.On("POST", "/identity/token",
            Reply::Json(200, R"({"access_token":"AT-new","refresh_token":"RT-new","token_type":"Bearer",
                                "expiration":1700000000})"));
  writeHost(server.URL());
  // The id is set under one prefix and the secret under the other, which shows that both families
  // of names are read and may be mixed. Set before the context is opened.
  env_.Set("CUMULO_IAM_CLIENT_ID", "host-cli").Set("CIRRANE_IAM_CLIENT_SECRET", "configured-secret");
  auto ctx = open();

  auto token = ctx->RefreshIAMToken();
  ASSERT_TRUE(token.has_value()) << token.error().Text();
  // The token is joined from the answer's token_type and access_token. The same text is returned,
  // kept in memory and stored.
  EXPECT_EQ(*token, "Bearer AT-new");
  EXPECT_EQ(ctx->IAMToken(), "Bearer AT-new");
  EXPECT_EQ(ctx->IAMRefreshToken(), "RT-new");

  const auto sent = server.OnlyRequest();
  // The request carries the stored refresh token, not the access token that is being replaced.
  EXPECT_EQ(sent.body, "grant_type=refresh_token&refresh_token=RT-old&response_type=cloud_iam");
  // The client id and secret travel in the Authorization header and not in the body.
  EXPECT_EQ(sent.Header("Authorization"), auth::BasicAuthorization("host-cli", "configured-secret"));

  const auto file = hostFile();
  EXPECT_EQ(file.value("IAMToken", ""), "Bearer AT-new");
  EXPECT_EQ(file.value("IAMRefreshToken", ""), "RT-new");
  EXPECT_EQ(file["FromANewerHost"], (nlohmann::json{{"kept", true}})) << "a raw write keeps unknown keys";
  EXPECT_FALSE(file.contains("SDKVersion")) << "a raw write does not stamp the record";
  EXPECT_TRUE(errors_.empty());
}

TEST_F(RenewalTest, IAMClientSettingsHaveDefaults) {
  // The fixture has cleared the client variables, so these are the built-in values.
  const auto defaults = HostIAMClientSettings();
  EXPECT_EQ(defaults.ClientID, "cumulo");
  EXPECT_EQ(defaults.ClientSecret, "");
  EXPECT_EQ(defaults.UAAClientID, "cf");
  EXPECT_EQ(defaults.UAAClientSecret, "");

  FakeServer server;
  server.On("POST", "/identity/token", Reply::Json(200, R"({"access_token":"A","token_type":"Bearer"})"));
  writeHost(server.URL());
  ASSERT_TRUE(open()->RefreshIAMToken().has_value());
  // An empty secret is still sent as basic authorization, with nothing after the client id.
  EXPECT_EQ(server.OnlyRequest().Header("Authorization"), auth::BasicAuthorization("cumulo", ""));
}

TEST_F(RenewalTest, IAMEndpointFromTheEnvironmentWins) {
  FakeServer recorded;  // named by the host record; must not be asked
  FakeServer fromEnv;
  fromEnv.On("POST", "/identity/token", Reply::Json(200, R"({"access_token":"A","token_type":"Bearer"})"));
  writeHost(recorded.URL());
  // Both endpoints are now set and differ, so the server that receives the request shows which one
  // has priority.
  env_.Set("IAM_ENDPOINT", fromEnv.URL());
  ASSERT_TRUE(open()->RefreshIAMToken().has_value());
  EXPECT_EQ(fromEnv.Requests().size(), 1u);
  EXPECT_TRUE(recorded.Requests().empty());
}

TEST_F(RenewalTest, MissingIAMEndpointSendsNothing) {
  writeHost("");
  const std::string before = dir_.Read("config.json");
  // The variable is set but empty, and so is the record's endpoint. Empty counts as not set in
  // both places, and the renewal ends before any request.
  env_.Set("IAM_ENDPOINT", "");
  auto token = open()->RefreshIAMToken();
  ASSERT_FALSE(token.has_value());
  EXPECT_EQ(token.error().Text(), "IAM endpoint is not set");
  // Compared as raw text, so even a rewrite with the same values in another layout would be
  // noticed.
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
      {"refresh token expired", Reply::Json(400, R"({"errorCode":")" + code + R"(","errorMessage":"too old"})"),
       "too old"},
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
  const common::rest::Client impatient(platform::http::NewCurlTransport({.timeout = std::chrono::milliseconds(500)}));
  for (auto& c : cases) {
    FakeServer server;
    server.On("POST", "/identity/token", c.reply);
    writeHost(server.URL());
    const std::string before = dir_.Read("config.json");
    auto ctx = open(impatient);
    auto token = ctx->RefreshIAMToken();
    ASSERT_FALSE(token.has_value()) << c.name;
    EXPECT_THAT(token.error().Text(), HasSubstr(c.want)) << c.name;
    EXPECT_EQ(ctx->IAMToken(), "Bearer old") << c.name;
    EXPECT_EQ(ctx->IAMRefreshToken(), "RT-old") << c.name;
    EXPECT_EQ(dir_.Read("config.json"), before) << c.name;
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(RenewalTest, RefusedIAMRenewalKeepsItsType) {
  FakeServer server;
  server.On("POST", "/identity/token",
            Reply::Json(401, R"({"errorCode":")" + std::string(auth::iam::kErrorCodePrefix) +
                                 R"(NIM0407E","errorMessage":"m","errorDetails":"token revoked"})"));
  writeHost(server.URL());
  auto token = open()->RefreshIAMToken();
  ASSERT_FALSE(token.has_value());
  // Callers can tell a rejected token from other failures by the error's type, so the renewal must
  // pass it on without flattening it to text.
  ASSERT_NE(token.error().As<auth::InvalidTokenError>(), nullptr);
  // The description is taken from errorDetails, not from the shorter errorMessage "m".
  EXPECT_EQ(token.error().As<auth::InvalidTokenError>()->Description, "token revoked");
}

TEST_F(RenewalTest, AnswerWithoutRefreshTokenKeepsTheStoredOne) {
  FakeServer server;
  server.On("POST", "/identity/token", Reply::Json(200, R"({"access_token":"A","token_type":"Bearer"})"));
  writeHost(server.URL());
  auto ctx = open();
  // The answer holds no refresh_token. Storing an empty one in its place would make the next
  // renewal impossible, so the old one has to survive.
  ASSERT_TRUE(ctx->RefreshIAMToken().has_value());
  EXPECT_EQ(hostFile().value("IAMToken", ""), "Bearer A");
  EXPECT_EQ(hostFile().value("IAMRefreshToken", ""), "RT-old");
}

// The new tokens are stored together or not at all: a save that fails is the renewal's
// failure, and the old tokens stay in memory and in the file.
TEST_F(RenewalTest, RenewalWhoseSaveFailsKeepsTheOldTokens) {
  const char* both = R"({"access_token":"AT-new","refresh_token":"RT-new","token_type":"Bearer"})";
  const char* accessOnly = R"({"access_token":"AT-new","token_type":"Bearer"})";
  // The cases with one allowed save are the proof that both tokens go out in a single write: if
  // they were saved one after the other, the second save would fail and the renewal with it.
  struct Case {
    const char* name;
    bool uaa;
    const char* answer;
    int savesAllowed;
    bool wantStored;
  } cases[] = {
      {"IAM, save fails", false, both, 0, false},
      {"IAM without refresh token, save fails", false, accessOnly, 0, false},
      {"IAM, store fails after one save", false, both, 1, true},
      {"UAA, save fails", true, both, 0, false},
      {"UAA, store fails after one save", true, both, 1, true},
  };
  for (const auto& c : cases) {
    // errors_ belongs to the fixture and would otherwise carry the reports of the previous case
    // into this one.
    errors_.clear();
    FakeServer server;
    server.On("POST", c.uaa ? "/oauth/token" : "/identity/token", Reply::Json(200, c.answer));
    // Both files are written in each round, which also resets tokens that a successful case has
    // replaced.
    writeHost(server.URL());
    writeCF(server.URL());
    const std::string file = c.uaa ? ".cf/config.json" : "config.json";
    // Taken before the context is opened, so a write made while loading would be noticed too.
    const std::string before = dir_.Read(file);
    auto ctx = openFailingAfter(c.savesAllowed);

    auto token = c.uaa ? ctx->CF().RefreshUAAToken() : ctx->RefreshIAMToken();
    // Read after the renewal, to see what the context now holds in memory whether or not the save
    // went through.
    const std::string access = c.uaa ? ctx->CF().UAAToken() : ctx->IAMToken();
    const std::string refresh = c.uaa ? ctx->CF().UAARefreshToken() : ctx->IAMRefreshToken();
    // From here on the same checks serve both kinds of token; the file and its key names are
    // chosen by c.uaa.
    const auto stored = nlohmann::json::parse(dir_.Read(file));
    const std::string storedAccess = stored.value(c.uaa ? "AccessToken" : "IAMToken", "");
    const std::string storedRefresh = stored.value(c.uaa ? "RefreshToken" : "IAMRefreshToken", "");
    // The error text is added for a renewal that failed, as it explains an unexpected result best.
    EXPECT_EQ(token.has_value(), c.wantStored) << c.name << (token ? "" : ": " + token.error().Text());
    if (c.wantStored) {
      if (token) {
        EXPECT_EQ(*token, "Bearer AT-new") << c.name;
      }
      EXPECT_EQ(access, "Bearer AT-new") << c.name;
      EXPECT_EQ(refresh, "RT-new") << c.name;
      EXPECT_EQ(storedAccess, "Bearer AT-new") << c.name;
      EXPECT_EQ(storedRefresh, "RT-new") << c.name;
      EXPECT_TRUE(errors_.empty()) << c.name;
    } else {
      if (!token) {
        EXPECT_THAT(token.error().Text(), HasSubstr("disk full")) << c.name;
      }
      // The two fixtures spell the token type differently, "bearer" for UAA and "Bearer" for IAM,
      // and the old text must come back unchanged.
      EXPECT_EQ(access, c.uaa ? "bearer old" : "Bearer old") << c.name;
      EXPECT_EQ(refresh, c.uaa ? "URT-old" : "RT-old") << c.name;
      EXPECT_EQ(dir_.Read(file), before) << c.name;
      EXPECT_THAT(errors_, ElementsAre("disk full")) << c.name << ": the frame's handler hears of it too";
    }
  }
}

TEST_F(RenewalTest, UAARenewalStoresTheNewTokensInTheCloudFoundryFile) {
  FakeServer server;
  server.On("POST", "/oauth/token",
            Reply::Json(200, R"({"access_token":"UAT","refresh_token":"URT-new","token_type":"bearer"})"));
  writeCF(server.URL());
  auto ctx = open();
  auto token = ctx->CF().RefreshUAAToken();
  ASSERT_TRUE(token.has_value()) << token.error().Text();
  // The type is kept as the server spelled it, here in lower case, and not brought to a common
  // form.
  EXPECT_EQ(*token, "bearer UAT");
  EXPECT_EQ(ctx->CF().UAAToken(), "bearer UAT");
  EXPECT_EQ(ctx->CF().UAARefreshToken(), "URT-new");
  const auto sent = server.OnlyRequest();
  // Differs from the IAM request in its response_type and in the scope field, which is sent
  // although it is empty.
  EXPECT_EQ(sent.body, "grant_type=refresh_token&refresh_token=URT-old&response_type=uaa&scope=");
  // UAA has its own client id, "cf", with an empty secret by default.
  EXPECT_EQ(sent.Header("Authorization"), auth::BasicAuthorization("cf", ""));
  const auto file = cfFile();
  EXPECT_EQ(file.value("AccessToken", ""), "bearer UAT");
  EXPECT_EQ(file.value("RefreshToken", ""), "URT-new");
  // The save rewrites the tokens but must not lose the other settings, such as the endpoint the
  // next renewal needs.
  EXPECT_EQ(file.value("AuthorizationEndpoint", ""), server.URL());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(RenewalTest, UAARenewalNeedsACloudFoundryTarget) {
  FakeServer server;  // must not be asked
  // The authorization endpoint is valid and the server would be reachable; the empty target alone
  // must stop the renewal.
  writeCF(server.URL(), "");
  const std::string before = dir_.Read(".cf/config.json");
  auto token = open()->CF().RefreshUAAToken();
  ASSERT_FALSE(token.has_value());
  EXPECT_EQ(token.error().Text(), "CloudFoundry API endpoint is not set");
  // A renewal refused at this point must not write the file either.
  EXPECT_EQ(dir_.Read(".cf/config.json"), before);
}

TEST_F(RenewalTest, RefusedUAARenewalLeavesTheFileUnchanged) {
  FakeServer server;
  server.On("POST", "/oauth/token", Reply::Json(400, R"({"error":"invalid_grant","error_description":"expired"})"));
  writeCF(server.URL());
  const std::string before = dir_.Read(".cf/config.json");
  auto ctx = open();
  auto token = ctx->CF().RefreshUAAToken();
  ASSERT_FALSE(token.has_value());
  // The answer's error code "invalid_grant" selects the type, and its error_description becomes
  // the end of the message.
  ASSERT_NE(token.error().As<auth::InvalidGrantTypeError>(), nullptr);
  EXPECT_EQ(token.error().Text(), "Invalid grant type: expired");
  // After the refusal the old token is still offered, in memory as well as in the file.
  EXPECT_EQ(ctx->CF().UAAToken(), "bearer old");
  EXPECT_EQ(dir_.Read(".cf/config.json"), before);
}

}  // namespace
}  // namespace vexa::sdk::plugin
