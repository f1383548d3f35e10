// The plugin context: configuration directory rules, environment settings over the host record,
// the API endpoint rule and the version comparison behind it.
#include <gtest/gtest.h>

#include "frame_fixtures.h"
#include "sdk/cirrane/configuration/config_helpers.h"
#include "sdk/cirrane/env_settings.h"
#include "sdk/cirrane/version.h"
#include "sdk/plugin/plugin_context.h"
#include "support/temp_dir.h"

namespace vexa::sdk::plugin {
namespace {

using vexa::testing::ScopedEnv;
using vexa::testing::TempDir;
using vexa::testing::Under;
namespace cfg = cirrane::configuration;

// Parts are compared as numbers from left to right, so 0.10.0 beats 0.9.9 (10 > 9). A missing part
// counts as 0, which makes 1.0.0 equal to 1. So does a part that does not parse: 1.x equals 1.0,
// and the twenty-digit number, too large for 64 bits, falls below 1.
TEST(CompareVersion, Table) {
  struct Case {
    std::string a, b;
    int want;
  } cases[] = {{"0.1.1", "0.1", 1},
               {"0.1", "0.1.1", -1},
               {"1.x", "1.0", 0},
               {"", "0.1.1", -1},
               {"0.3.0", "0.1.1", 1},
               {"0.1.1", "0.1.1", 0},
               {"0.10.0", "0.9.9", 1},
               {"1.0.0", "1", 0},
               {"-1", "0", -1},
               {"1.+2", "1.2", 0},
               {"1.+-2", "1.0", 0},  // one sign only: a part that does not parse counts as 0
               {"99999999999999999999", "1", -1}};
  for (const auto& c : cases) EXPECT_EQ(compareVersion(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(KitVersion, Text) {
  EXPECT_EQ(cirrane::CurrentVersion().String(), "0.3.0");
  EXPECT_EQ(cirrane::KitVersion{}.String(), "");
}

TEST(ConfigDir, Rules) {
  // One home directory serves several blocks and their order matters: the .cumulo folder made in
  // the first is still there for the third.
  TempDir home;
  {
    ScopedEnv env({{"CUMULO_CONFIG_HOME", std::nullopt}, {"CUMULO_HOME", home.Path()}, {"CIRRANE_HOME", std::nullopt}});
    EXPECT_EQ(cfg::ConfigDir(), Under(home.Path(), ".cirrane")) << "neither folder exists";
    // Writing a file creates the folder, and its existence alone switches the answer from .cirrane
    // to .cumulo, so the check above has to come first.
    home.Write(".cumulo/x", "");
    EXPECT_EQ(cfg::ConfigDir(), Under(home.Path(), ".cumulo"));
    EXPECT_EQ(cfg::ConfigFilePath(), Under(home.Path(), ".cumulo/config.json"));
    EXPECT_EQ(cfg::CFConfigFilePath(), Under(home.Path(), ".cumulo/.cf/config.json"));
    EXPECT_EQ(cfg::PluginDir("vexa"), Under(home.Path(), ".cumulo/plugins/vexa"));
  }
  {
    // An empty CUMULO_HOME counts as not set. There is no .cumulo below c, so the answer is
    // .cirrane again.
    ScopedEnv env(
        {{"CUMULO_CONFIG_HOME", std::nullopt}, {"CUMULO_HOME", ""}, {"CIRRANE_HOME", Under(home.Path(), "c")}});
    EXPECT_EQ(cfg::ConfigDir(), Under(home.Path(), "c/.cirrane")) << "the fallback variable";
  }
  {
    ScopedEnv env({{"CUMULO_CONFIG_HOME", std::nullopt},
                   {"CUMULO_HOME", std::nullopt},
                   {"CIRRANE_HOME", std::nullopt},
                   {"HOME", home.Path()},
                   // Windows reads the home directory from these.
                   {"HOMEDRIVE", std::nullopt},
                   {"HOMEPATH", std::nullopt},
                   {"USERPROFILE", home.Path()}});
    EXPECT_EQ(cfg::ConfigDir(), Under(home.Path(), ".cumulo")) << "the user's home directory";
  }
  {
    // This variable is taken as it stands, with no folder name appended, and wins over a home that
    // does hold .cumulo.
    ScopedEnv env({{"CUMULO_CONFIG_HOME", "/somewhere/else"}, {"CUMULO_HOME", home.Path()}});
    EXPECT_EQ(cfg::ConfigDir(), "/somewhere/else");
  }
}

TEST(EnvSettings, FirstNonEmptyVariableWinsAndSetWritesAll) {
  ScopedEnv env({{"CUMULO_ANALYTICS", ""}, {"CIRRANE_ANALYTICS", "off"}});
  EXPECT_EQ(cirrane::EnvAnalytics().Get(), "off");
  // Both names are written, even the one Get has just passed over as empty, so they agree
  // whichever is read.
  cirrane::EnvAnalytics().Set("on");
  EXPECT_EQ(platform::os::Getenv("CUMULO_ANALYTICS"), "on");
  EXPECT_EQ(platform::os::Getenv("CIRRANE_ANALYTICS"), "on");
}

struct ContextFixture : ::testing::Test {
  TempDir dir;
  // Both handlers in open() append here, so an empty list means that neither the host record nor
  // the plugin configuration reported an error.
  std::vector<Error> errors;
  // Builds a context on files below dir, which a test writes beforehand to supply the records. The
  // handlers capture this, so the context must not outlive the fixture.
  std::unique_ptr<PluginContext> open() {
    return NewPluginContext(
        cirrane::models::NewDiskPersistor(Under(dir.Path(), ".cf/config.json")),
        cirrane::models::NewDiskPersistor(Under(dir.Path(), "config.json")),
        [this](const Error& e) { errors.push_back(e); },
        NewPluginConfig(cirrane::models::NewDiskPersistor(Under(dir.Path(), "plugins/p/config.json")),
                        [this](const Error& e) { errors.push_back(e); }),
        Under(dir.Path(), "plugins/p"));
  }
};

TEST_F(ContextFixture, EnvironmentOverridesTraceAndColour) {
  dir.Write("config.json", R"({"Trace":"false","ColorEnabled":"false"})");
  auto ctx = open();
  {
    // The empty CUMULO_TRACE is passed over for CIRRANE_TRACE; with no colour variable set, the
    // value in config.json stands.
    ScopedEnv env({{"CUMULO_TRACE", ""},
                   {"CIRRANE_TRACE", "true"},
                   {"CUMULO_COLOR", std::nullopt},
                   {"CIRRANE_COLOR", std::nullopt}});
    EXPECT_EQ(ctx->Trace(), "true");
    EXPECT_EQ(ctx->ColorEnabled(), "false");
  }
  // The same context now gives the opposite answers, so the environment is consulted at each call
  // and not when the context is opened.
  ScopedEnv env({{"CUMULO_TRACE", std::nullopt}, {"CIRRANE_TRACE", std::nullopt}, {"CUMULO_COLOR", "true"}});
  EXPECT_EQ(ctx->Trace(), "false");
  EXPECT_EQ(ctx->ColorEnabled(), "true");
}

// The host's endpoint applies from 0.1.1 on, that version included. 0.1.0 compares lower, and so
// does an empty version, whose parts count as 0.
TEST_F(ContextFixture, APIEndpointComesFromTheCloudFoundryRecordForOldKits) {
  struct Case {
    std::string sdkVersion;
    std::string want;
  } cases[] = {{"", "https://cf"}, {"0.1.0", "https://cf"}, {"0.1.1", "https://host"}, {"0.3.0", "https://host"}};
  for (const auto& c : cases) {
    dir.Write("config.json", R"({"APIEndpoint":"https://host","SDKVersion":")" + c.sdkVersion + R"("})");
    dir.Write(".cf/config.json", R"({"ConfigVersion":3,"Target":"https://cf"})");
    // A new context for each row, because the files have just been rewritten and one already in
    // use may hold the earlier values.
    auto ctx = open();
    EXPECT_EQ(ctx->APIEndpoint(), c.want) << c.sdkVersion;
    EXPECT_TRUE(ctx->HasAPIEndpoint());
  }
}

TEST_F(ContextFixture, OperationsReachTheRecordsAndThePluginConfig) {
  dir.Write("config.json", R"({"Locale":"de_DE","CheckCLIVersionDisabled":true})");
  auto ctx = open();
  EXPECT_EQ(ctx->Locale(), "de_DE");
  // The record stores that the check is disabled; the context answers the inverse.
  EXPECT_FALSE(ctx->VersionCheckEnabled());
  EXPECT_EQ(ctx->PluginDirectory(), Under(dir.Path(), "plugins/p"));
  EXPECT_FALSE(ctx->CF().HasAPIEndpoint());
  ASSERT_TRUE(ctx->PluginConfig().Set("k", "v"));
  EXPECT_TRUE(dir.Exists("plugins/p/config.json"));
  // The records hold no token. The failure comes back in the return value and not through a
  // handler, as the errors check at the end confirms.
  EXPECT_FALSE(ctx->RefreshIAMToken().has_value());
  {
    ScopedEnv env({{"CUMULO_CLI", std::nullopt}, {"CIRRANE_CLI", "cirrane"}, {"CUMULO_PLUGIN_NAMESPACE", "ns"}});
    EXPECT_EQ(ctx->CLIName(), "cirrane");
    EXPECT_EQ(ctx->CommandNamespace(), "ns");
  }
  EXPECT_TRUE(errors.empty());
}

TEST(InitPluginContext, NothingIsReadUntilAsked) {
  TempDir dir;
  ScopedEnv env({{"CUMULO_CONFIG_HOME", dir.Path()}});
  std::vector<Error> errors;
  const auto record = [&errors](const Error& e) { errors.push_back(e); };
  auto created = InitPluginContext("vexa", record, record);
  ASSERT_TRUE(created.has_value());
  auto& ctx = *created;
  EXPECT_EQ(ctx->PluginDirectory(), Under(dir.Path(), "plugins/vexa"));
  EXPECT_FALSE(dir.Exists("config.json"));
  // This first read creates the host record, with an empty locale. The other two files stay
  // absent, so the records are loaded separately.
  EXPECT_EQ(ctx->Locale(), "");
  EXPECT_TRUE(dir.Exists("config.json"));
  EXPECT_FALSE(dir.Exists(".cf/config.json"));
  EXPECT_FALSE(dir.Exists("plugins/vexa/config.json"));
  EXPECT_TRUE(errors.empty());
}

TEST(InitPluginContext, RefusesANameThatIsNotOnePathComponent) {
  TempDir dir;
  ScopedEnv env({{"CUMULO_CONFIG_HOME", dir.Path()}});
  int handled = 0;
  const auto count = [&handled](const Error&) { ++handled; };
  // Such names would lead the plugin directory elsewhere: with ".." the path plugins/.. is the
  // configuration directory itself.
  for (const std::string name : {"", ".", "..", "a/b", "a\\b", "c:x"}) {
    auto created = InitPluginContext(name, count, count);
    ASSERT_FALSE(created.has_value()) << name;
    EXPECT_EQ(created.error().Text(), "invalid plugin name '" + name + "'");
  }
  // The returned error is the whole report: neither handler runs.
  EXPECT_EQ(handled, 0);
  EXPECT_FALSE(dir.Exists("plugins"));
}

}  // namespace
}  // namespace vexa::sdk::plugin
