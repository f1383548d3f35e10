// No credential ever shows up in an error text or in the response handed on with an error,
// whichever way an authenticator or the client fails.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/zanticzqxv1/zantic_zqx_v1.h"
#include "client_test_support.h"
#include "core/authenticator_factory.h"
#include "core/base_service.h"
#include "core/basic_authenticator.h"
#include "core/bearer_token_authenticator.h"
#include "core/iam_authenticator.h"
#include "core/request_builder.h"
#include "core/vessara_authenticator.h"
#include "support/fake_server.h"

namespace vexa::client_tests {
namespace {

using testing::FakeServer;
using testing::Reply;
namespace zqx = client::zanticzqxv1;

const std::string kCanary = "CANARY-7f3a9c";

// Everything a user could get to see from a failure: the error text, and the response that
// comes with it printed in full.
std::vector<std::string> Visible(const core::CallError& error) {
  std::vector<std::string> texts{error.message};
  if (error.response != nullptr) texts.push_back(error.response->String());
  if (error.response != nullptr && error.response->RawResult) {
    texts.emplace_back(error.response->RawResult->begin(), error.response->RawResult->end());
  }
  return texts;
}
std::vector<std::string> Visible(const Error& error) {
  return {error.message};
}

template <class T>
std::vector<std::string> Failure(const T& result) {
  if (result) return {"(no failure)"};
  return Visible(result.error());
}

// Sends one request through a base service with this authenticator, to the fake server.
std::vector<std::string> ThroughService(const std::shared_ptr<core::Authenticator>& auth, const std::string& url) {
  auto options = std::make_shared<core::ServiceOptions>();
  options->URL = url;
  options->Authenticator = auth;
  auto service = core::BaseService::NewBaseService(options);
  if (!service) return Visible(service.error());
  core::RequestBuilder builder("GET");
  if (auto ok = builder.ConstructHTTPURL(url, {"v1/profiles"}); !ok) return Visible(ok.error());
  auto request = builder.Build();
  if (!request) return Visible(request.error());
  auto answer = service->Request(*request);
  if (answer) return {"(no failure)"};
  return Visible(answer.error());
}

std::shared_ptr<core::IamAuthenticator> Iam(core::IamAuthenticator::Options options) {
  return std::make_shared<core::IamAuthenticator>(std::move(options));
}

TEST(Secrets, NeverAppearInErrorsOrTheResponsesThatComeWithThem) {
  FakeServer server;
  const std::string url = server.URL();
  const std::string echo = R"({"errorMessage":"bad key )" + kCanary + R"(","context":{"secret":")" + kCanary + R"("}})";
  struct Case {
    const char* name;
    std::function<std::vector<std::string>()> fail;
  };
  const std::vector<Case> cases = {
      {"IAM key in braces", [] { return Failure(Iam({.ApiKey = "{" + kCanary + "}"})->Validate()); }},
      {"IAM secret without id", [] { return Failure(Iam({.ApiKey = "k", .ClientSecret = kCanary})->Validate()); }},
      {"IAM id without secret", [] { return Failure(Iam({.ApiKey = kCanary, .ClientId = "id"})->Validate()); }},
      {"IAM refusal that echoes key and secret",
       [&] {
         server.On("POST", "/token", Reply::Json(400, echo));
         return ThroughService(
             Iam({.ApiKey = kCanary, .URL = url + "/token", .ClientId = "id", .ClientSecret = kCanary}), url);
       }},
      {"IAM 200 that is not JSON",
       [&] {
         server.On("POST", "/token", Reply::With(200, "text/plain", kCanary));
         return ThroughService(Iam({.ApiKey = kCanary, .URL = url + "/token"}), url);
       }},
      {"IAM endpoint unreachable",
       [] { return ThroughService(Iam({.ApiKey = kCanary, .URL = "http://127.0.0.1:1/t"}), "http://127.0.0.1:1"); }},
      {"IAM endpoint URL that does not parse",
       [] { return ThroughService(Iam({.ApiKey = kCanary, .URL = "http://a b/t"}), "http://127.0.0.1:1"); }},
      {"IAM extra header that cannot be sent",
       [&] {
         return ThroughService(
             Iam({.ApiKey = "k", .URL = url + "/token", .Headers = {{"X-Key", kCanary + "\r\nX: y"}}}), url);
       }},
      {"Basic password in quotes", [] { return Failure(core::NewBasicAuthenticator("u", "\"" + kCanary + "\"")); }},
      {"Basic user in braces", [] { return Failure(core::NewBasicAuthenticator("{" + kCanary + "}", "p")); }},
      {"Bearer token that cannot be sent",
       [&] { return ThroughService(std::make_shared<core::BearerTokenAuthenticator>(kCanary + "\nX: y"), url); }},
      {"Vessara refusal that echoes the password",
       [&] {
         server.On("GET", "/v1/preauth/validateAuth", Reply::Json(401, echo));
         return ThroughService(std::make_shared<core::VessaraAuthenticator>(core::VessaraAuthenticator::Options{
                                   .URL = url, .Username = "u", .Password = kCanary}),
                               url);
       }},
      {"Vessara token that is not a JWT",
       [&] {
         server.On("GET", "/v1/preauth/validateAuth", Reply::Json(200, R"({"accessToken":")" + kCanary + R"("})"));
         return ThroughService(std::make_shared<core::VessaraAuthenticator>(
                                   core::VessaraAuthenticator::Options{.URL = url, .Username = "u", .Password = "p"}),
                               url);
       }},
      {"Vessara without URL", [] { return Failure(core::NewVessaraAuthenticator("", "u", kCanary, false, {})); }},
      {"client built with an invalid key",
       [] { return Failure(zqx::NewZanticZqxV1({.Authenticator = Iam({.ApiKey = "\"" + kCanary}), .Version = "v"})); }},
      {"client operation whose token request is refused",
       [&] {
         server.On("POST", "/token", Reply::Json(401, echo));
         auto client = zqx::NewZanticZqxV1(
             {.URL = url, .Authenticator = Iam({.ApiKey = kCanary, .URL = url + "/token"}), .Version = "v"});
         if (!client) return Visible(client.error());
         auto listed = (*client)->GetProfiles(std::make_unique<zqx::GetProfilesOptions>().get());
         if (!listed.Error) return std::vector<std::string>{"(no failure)"};
         return Visible(*listed.Error);
       }},
  };
  for (const auto& c : cases) {
    for (const std::string& text : c.fail()) {
      EXPECT_NE(text, "(no failure)") << c.name;
      EXPECT_EQ(text.find(kCanary), std::string::npos) << c.name << ": " << text;
      EXPECT_EQ(text.find(core::Base64Encode("id:" + kCanary)), std::string::npos) << c.name;
    }
  }
}

TEST(Secrets, TokenServerEchoesOfTheKeyInEncodedFormsAreRedacted) {
  const std::string key = "CANARY+KEY/8472==";
  const std::string base64 = core::Base64Encode(key);  // Q0FOQVJZK0tFWS84NDcyPT0=
  struct Case {
    const char* name;
    std::string body;
    std::string form;  // the encoded key that must not be seen
  } cases[] = {
      {"the form as sent", "grant_type=x&apikey=CANARY%2BKEY%2F8472%3D%3D&response_type=cloud_iam",
       "CANARY%2BKEY%2F8472%3D%3D"},
      {"lower-case escapes", "apikey=CANARY%2bKEY%2f8472%3d%3d", "CANARY%2bKEY%2f8472%3d%3d"},
      {"JSON with escaped slash", R"({"errorMessage":"bad key CANARY+KEY\/8472=="})", "CANARY+KEY\\/8472=="},
      {"Base64", R"({"context":")" + base64 + R"("})", base64},
      {"Base64 without padding", R"({"context":")" + base64.substr(0, base64.size() - 1) + R"("})",
       base64.substr(0, base64.size() - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    server.On("POST", "/token", Reply::Json(400, c.body));
    const auto texts = ThroughService(Iam({.ApiKey = key, .URL = server.URL() + "/token"}), server.URL());
    ASSERT_FALSE(texts.empty());
    for (const std::string& text : texts) {
      EXPECT_NE(text, "(no failure)");
      EXPECT_EQ(text.find(c.form), std::string::npos) << text;
      EXPECT_EQ(text.find("CANARY"), std::string::npos) << text;
    }
  }
}

TEST(Secrets, FactoryErrorsDoNotCarryConfiguredCredentials) {
  IsolatedConfiguration config;
  config.env.Set("VX_SECRET_A_AUTH_TYPE", "basic")
      .Set("VX_SECRET_A_USERNAME", "{u}")
      .Set("VX_SECRET_A_PASSWORD", kCanary);
  config.env.Set("VX_SECRET_B_AUTH_TYPE", "iam").Set("VX_SECRET_B_APIKEY", "{" + kCanary + "}");
  for (const char* service : {"vx_secret_a", "vx_secret_b"}) {
    auto found = core::GetAuthenticatorFromEnvironment(service);
    ASSERT_FALSE(found) << service;
    EXPECT_EQ(found.error().message.find(kCanary), std::string::npos) << found.error().message;
  }
}

}  // namespace
}  // namespace vexa::client_tests
