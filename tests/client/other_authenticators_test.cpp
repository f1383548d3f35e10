#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client_test_support.h"
#include "core/authenticator_factory.h"
#include "core/basic_authenticator.h"
#include "core/bearer_token_authenticator.h"
#include "core/iam_authenticator.h"
#include "core/noauth_authenticator.h"
#include "core/vessara_authenticator.h"
#include "support/fake_server.h"

namespace vexa::client_tests {
namespace {

using testing::FakeServer;
using testing::Reply;

std::string Base64Url(const std::string& bytes) {
  std::string text = core::Base64Encode(bytes);
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

std::string Jwt(const std::string& payload) {
  return Base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64Url(payload) + ".c2lnbmF0dXJl";
}

TEST(BasicAuthenticator, ValidatesInOrderAndSendsBasicCredentials) {
  struct Case {
    std::string user, password, error;
  };
  const std::string braces = " property is invalid. Please remove any surrounding {, }, or \" characters.";
  const std::vector<Case> cases = {
      {"", "", "The Username property is required but was not specified."},
      {"u", "", "The Password property is required but was not specified."},
      {"{u}", "\"p\"", "The Username" + braces},
      {"u", "p}", "The Password" + braces},
      {"Aladdin", "open sesame", ""},
  };
  for (const auto& c : cases) {
    auto built = core::NewBasicAuthenticator(c.user, c.password);
    if (!c.error.empty()) {
      ASSERT_FALSE(built) << c.user;
      EXPECT_EQ(built.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(built);
    core::Request request;
    ASSERT_TRUE((*built)->Authenticate(request));
    EXPECT_EQ(request.GetHeader("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ((*built)->AuthenticationType(), "basic");
  }
}

TEST(BearerAndNoAuth, SetOrLeaveTheAuthorizationHeader) {
  EXPECT_EQ(core::NewBearerTokenAuthenticator("").error().message,
            "The BearerToken property is required but was not specified.");
  auto bearer = core::NewBearerTokenAuthenticator("abc");
  ASSERT_TRUE(bearer);
  core::Request request;
  request.SetHeader("Authorization", "Basic old");
  ASSERT_TRUE((*bearer)->Authenticate(request));
  EXPECT_EQ(request.Header.at("Authorization"), std::vector<std::string>{"Bearer abc"});

  core::NoAuthAuthenticator none;
  core::Request plain;
  ASSERT_TRUE(none.Validate());
  ASSERT_TRUE(none.Authenticate(plain));
  EXPECT_FALSE(plain.HasHeader("Authorization"));
  EXPECT_EQ(none.AuthenticationType(), "noAuth");
}

TEST(VessaraAuthenticator, AppendsTheTokenPathOnce) {
  EXPECT_EQ(core::VessaraTokenURL("https://h"), "https://h/v1/preauth/validateAuth");
  EXPECT_EQ(core::VessaraTokenURL("https://h/v1/preauth/validateAuth"), "https://h/v1/preauth/validateAuth");
  EXPECT_EQ(core::VessaraTokenURL("https://h/base/"), "https://h/base//v1/preauth/validateAuth");
}

TEST(VessaraAuthenticator, ValidatesUsernamePasswordAndURLInOrder) {
  struct Case {
    std::string url, user, password, missing;
  };
  for (const auto& c : std::vector<Case>{{"", "", "", "Username"}, {"", "u", "", "Password"}, {"", "u", "p", "URL"}}) {
    auto built = core::NewVessaraAuthenticator(c.url, c.user, c.password, false, {});
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message, "The " + c.missing + " property is required but was not specified.");
  }
  EXPECT_TRUE(core::NewVessaraAuthenticator("{u}", "{x}", "\"p\"", false, {}));  // no surrounding-character test
}

TEST(VessaraAuthenticator, FetchesAJwtWithBasicAuthAndReadsItsClaims) {
  const std::int64_t iat = 1'700'000'000;
  const std::string token =
      Jwt(R"({"sub":"u","iat":)" + std::to_string(iat) + R"(,"exp":)" + std::to_string(iat + 1200) + "}");
  FakeServer server;
  server.On("GET", "/icp4d-api/v1/preauth/validateAuth",
            Reply::Json(200, R"({"username":"u","role":"Admin","permissions":["a"],"accessToken":")" + token +
                                 R"(","_messageCode_":"200","message":"Success"})"));
  ManualClock clock;
  clock.now = iat;
  core::VessaraAuthenticator auth({.URL = server.URL() + "/icp4d-api",
                                   .Username = "u",
                                   .Password = "p",
                                   .Headers = {{"X-Trace", "1"}},
                                   .Clock = clock.Fn()});
  core::Request request;
  ASSERT_TRUE(auth.Authenticate(request));
  EXPECT_EQ(request.GetHeader("Authorization"), "Bearer " + token);
  const auto sent = server.OnlyRequest();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.Header("Authorization"), "Basic dTpw");
  EXPECT_EQ(sent.Header("X-Trace"), "1");
  ASSERT_TRUE(auth.CachedToken());
  EXPECT_EQ(auth.CachedToken()->Expiration, iat + 1200);
  EXPECT_EQ(auth.CachedToken()->RefreshTime, iat + 960);
  EXPECT_EQ(auth.AuthenticationType(), "vsra");
}

TEST(VessaraAuthenticator, ReportsTokensThatAreMissingOrNotJwts) {
  struct Case {
    std::string body, error;
  };
  const std::vector<Case> cases = {
      {R"({"accessToken":"not-a-jwt"})", "Error while trying to parse access token!"},
      {R"({"accessToken":"a.%%%.c"})", "Error while trying to parse access token!"},
      {R"({"accessToken":")" + Jwt("[1]") + R"("})", "Error while trying to parse access token!"},
      {R"({"message":"no token"})", "Error while trying to get access token"},
  };
  for (const auto& c : cases) {
    FakeServer server;
    server.On("GET", "/v1/preauth/validateAuth", Reply::Json(200, c.body));
    core::VessaraAuthenticator auth({.URL = server.URL(), .Username = "u", .Password = "p"});
    core::Request request;
    auto result = auth.Authenticate(request);
    ASSERT_FALSE(result) << c.body;
    EXPECT_EQ(result.error().message, c.error) << c.body;
  }
}

TEST(VessaraTokenData, RefreshTimeIsExpMinusOneFifthOfTheLifetime) {
  auto data = core::newVessaraTokenData(Jwt(R"({"iat":1000,"exp":2199})"));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->Expiration, 2199);
  EXPECT_EQ(data->RefreshTime, 2199 - 239);
}

class AuthenticatorFactory : public ::testing::Test {
 protected:
  IsolatedConfiguration config;
};

TEST_F(AuthenticatorFactory, ChoosesTheKindByAuthTypeIgnoringCase) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> properties;
    std::string type;
  };
  const std::vector<Case> cases = {
      {{{"AUTH_TYPE", "BASIC"}, {"USERNAME", "u"}, {"PASSWORD", "p"}}, "basic"},
      {{{"AUTH_TYPE", "Basic"}, {"USERNAME", "u"}, {"PASSWORD", "p"}}, "basic"},
      {{{"AUTH_TYPE", "basic"}, {"USERNAME", "u"}, {"PASSWORD", "p"}}, "basic"},
      {{{"APIKEY", "k"}}, "iam"},
      {{{"AUTH_TYPE", ""}, {"APIKEY", "k"}}, "iam"},
      {{{"AUTH_TYPE", "IAM"}, {"APIKEY", "k"}}, "iam"},
      {{{"AUTH_TYPE", "bearertoken"}, {"BEARER_TOKEN", "t"}}, "bearerToken"},
      {{{"AUTH_TYPE", "VSRA"}, {"AUTH_URL", "https://h"}, {"USERNAME", "u"}, {"PASSWORD", "p"}}, "vsra"},
      {{{"AUTH_TYPE", "NOAUTH"}}, "noAuth"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string service = "vx_factory_" + std::to_string(++n);
    ScopedEnv env;
    for (const auto& [key, value] : c.properties) env.Set("VX_FACTORY_" + std::to_string(n) + "_" + key, value);
    auto found = core::GetAuthenticatorFromEnvironment(service);
    ASSERT_TRUE(found) << service << ": " << found.error().message;
    ASSERT_NE(*found, nullptr) << service;
    EXPECT_EQ((*found)->AuthenticationType(), c.type) << service;
  }
}

TEST_F(AuthenticatorFactory, ReportsUnknownKindsAndPassesBuilderErrorsOn) {
  config.env.Set("VX_FACTORY_BAD_AUTH_TYPE", "magic").Set("VX_FACTORY_NOKEY_AUTH_TYPE", "iam");
  config.env.Set("VX_FACTORY_NOKEY_URL", "https://h");
  EXPECT_EQ(core::GetAuthenticatorFromEnvironment("vx_factory_bad").error().message,
            "Unrecognized authentication type: magic");
  EXPECT_EQ(core::GetAuthenticatorFromEnvironment("vx_factory_nokey").error().message,
            "The ApiKey property is required but was not specified.");
  EXPECT_EQ(core::GetAuthenticatorFromEnvironment("").error().message, "serviceName was not specified");
}

TEST_F(AuthenticatorFactory, NothingConfiguredGivesNoAuthenticatorAndNoError) {
  auto found = core::GetAuthenticatorFromEnvironment("vx_factory_nothing_here");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, nullptr);
}

TEST_F(AuthenticatorFactory, ReadsTheCredentialsFileToo) {
  testing::TempDir dir;
  const std::string file = dir.Write("creds.env", "VX_FILE_AUTH_TYPE=bearerToken\nVX_FILE_BEARER_TOKEN=tok\n");
  config.env.Set("ORVANE_CREDENTIALS_FILE", file);
  auto found = core::GetAuthenticatorFromEnvironment("vx_file");
  ASSERT_TRUE(found);
  ASSERT_NE(*found, nullptr);
  core::Request request;
  ASSERT_TRUE((*found)->Authenticate(request));
  EXPECT_EQ(request.GetHeader("Authorization"), "Bearer tok");
}

}  // namespace
}  // namespace vexa::client_tests
