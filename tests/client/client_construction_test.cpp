/*
 * Checks how a service client is built from an options record and what makes construction fail.
 * One constructor fills gaps in the record from environment variables named after the service,
 * while the plain one uses the record alone. Both return either a client or an error whose message
 * is compared in full. The tests also cover replacing the URL of a finished client and the headers
 * that the SDK adds.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/zanticzqxv1/zantic_zqx_v1.h"
#include "client_test_support.h"
#include "core/iam_authenticator.h"
#include "core/noauth_authenticator.h"

namespace vexa::client_tests {
namespace {

namespace zqx = client::zanticzqxv1;

class ClientConstruction : public ::testing::Test {
 protected:
  IsolatedConfiguration config;
  // Passed where authentication is beside the point, since without an authenticator or
  // configuration for one the constructors fail.
  std::shared_ptr<core::Authenticator> noAuth = std::make_shared<core::NoAuthAuthenticator>();
};

TEST_F(ClientConstruction, ExplicitURLWinsOverExternalConfigurationWhichWinsOverTheDefault) {
  struct Case {
    const char* name;
    std::string external;  // VX_CTOR_URL, empty: not set
    std::string explicitURL;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"default", "", "", zqx::DefaultServiceURL},
      {"external", "https://ext.example/api", "", "https://ext.example/api"},
      {"explicit over external", "https://ext.example/api", "https://mine.example/api", "https://mine.example/api"},
      {"explicit alone", "", "https://mine.example/api", "https://mine.example/api"},
  };
  for (const auto& c : cases) {
    // Lives for one iteration, so the variable set for "explicit over external" is gone when
    // "explicit alone" runs.
    ScopedEnv env;
    if (!c.external.empty()) env.Set("VX_CTOR_URL", c.external);
    // The service name in upper case is the prefix of its variables: "vx_ctor" reads VX_CTOR_URL.
    zqx::ZanticZqxV1Options options{
        .ServiceName = "vx_ctor", .URL = c.explicitURL, .Authenticator = noAuth, .Version = "2023-01-01"};
    auto client = zqx::NewZanticZqxV1UsingExternalConfig(options);
    ASSERT_TRUE(client) << c.name << ": " << client.error().message;
    EXPECT_EQ((*client)->GetServiceURL(), c.expected) << c.name;
    EXPECT_EQ((*client)->Version, "2023-01-01");
  }
  EXPECT_EQ(std::string(zqx::DefaultServiceURL).substr(0, 8), "https://");
  EXPECT_THAT(zqx::DefaultServiceURL, ::testing::EndsWith("/services/zantic/api"));
}

TEST_F(ClientConstruction, FillsInTheDefaultServiceNameAndTheAuthenticatorFromTheEnvironment) {
  config.env.Set("ZANTIC_ZQX_AUTH_TYPE", "iam").Set("ZANTIC_ZQX_APIKEY", "key-from-env");
  zqx::ZanticZqxV1Options options{.Version = "v"};
  auto client = zqx::NewZanticZqxV1UsingExternalConfig(options);
  ASSERT_TRUE(client) << client.error().message;
  // The constructor writes the values it filled in back to the caller's record, which is why the
  // options are a named, non-const variable that is inspected after the call.
  EXPECT_EQ(options.ServiceName, "zantic_zqx");
  ASSERT_NE(options.Authenticator, nullptr);
  auto iam = std::dynamic_pointer_cast<core::IamAuthenticator>(options.Authenticator);
  ASSERT_NE(iam, nullptr);
  EXPECT_EQ(iam->GetOptions().ApiKey, "key-from-env");
}

TEST_F(ClientConstruction, RefusesRecordsThatCannotMakeAClient) {
  struct Case {
    const char* name;
    zqx::ZanticZqxV1Options options;
    std::string error;
  };
  // Each record lacks or spoils one thing. The IamAuthenticator without a key can be created; it
  // is the client's constructor that validates it and passes on its error.
  const std::vector<Case> cases = {
      {"no version",
       {.Authenticator = noAuth},
       "options failed validation:\nKey: 'ZanticZqxV1Options.Version' Error:Field validation for 'Version' failed "
       "on the 'required' tag"},
      {"no configuration at all",
       {.ServiceName = "vx_nothing_configured", .Version = "v"},
       "Authentication information was not properly configured."},
      {"authenticator that does not validate",
       {.Authenticator = std::make_shared<core::IamAuthenticator>(core::IamAuthenticator::Options{}), .Version = "v"},
       "The ApiKey property is required but was not specified."},
      {"URL in braces",
       {.URL = "{https://x}", .Authenticator = noAuth, .Version = "v"},
       "The URL property is invalid. Please remove any surrounding {, }, or \" characters."},
      {"unknown kind", {.ServiceName = "vx_ctor_magic", .Version = "v"}, "Unrecognized authentication type: magic"},
  };
  // Set for the whole loop, but only the case whose service is "vx_ctor_magic" reads it.
  config.env.Set("VX_CTOR_MAGIC_AUTH_TYPE", "magic");
  // Copied because the constructor may fill in the record it is given, and the cases are const.
  for (auto c : cases) {
    auto client = zqx::NewZanticZqxV1UsingExternalConfig(c.options);
    ASSERT_FALSE(client) << c.name;
    EXPECT_EQ(client.error().message, c.error) << c.name;
  }
  // The plain constructor never looks at the environment.
  auto plain = zqx::NewZanticZqxV1(zqx::ZanticZqxV1Options{.Version = "v"});
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().message, "Authentication information was not properly configured.");
}

TEST_F(ClientConstruction, AnEmptyVersionIsAcceptedAndSetServiceURLKeepsTheOldURLOnError) {
  // An empty version that was set explicitly passes, while a record that leaves Version out is
  // refused with the 'required' error above: unset and empty are different.
  auto client = zqx::NewZanticZqxV1({.URL = "https://a.example", .Authenticator = noAuth, .Version = ""});
  ASSERT_TRUE(client) << client.error().message;
  EXPECT_EQ((*client)->Version, "");
  auto refused = (*client)->SetServiceURL("{https://b.example}");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "The URL property is invalid. Please remove any surrounding {, }, or \" characters.");
  EXPECT_EQ((*client)->GetServiceURL(), "https://a.example");
  // A refused URL leaves the client usable, so a valid one still takes effect afterwards.
  ASSERT_TRUE((*client)->SetServiceURL("https://c.example"));
  EXPECT_EQ((*client)->GetServiceURL(), "https://c.example");
}

TEST(SdkHeaders, AreOnlyTheClientsUserAgent) {
  const auto headers = zqx::GetSdkHeaders();
  ASSERT_EQ(headers.size(), 1u);
  // Only the fixed start is compared; what follows "lang=cpp; " is left open.
  EXPECT_THAT(headers.at("User-Agent"), ::testing::StartsWith("vexa-cpp-sdk/0.1.1 (lang=cpp; "));
}

}  // namespace
}  // namespace vexa::client_tests
