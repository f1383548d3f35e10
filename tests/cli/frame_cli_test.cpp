// The plugin binary with the host's configuration: the failure banner in the user's language,
// the host record created on first use, and a broken record that stops the run untouched.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"
#include "support/temp_dir.h"

namespace vexa::testing {
namespace {

// Runs the built plugin through RunVexa with CUMULO_CONFIG_HOME set to a throwaway folder, then
// checks the exit status, the start of standard error and the bytes of config.json. The argument
// "foo" makes a run that gets past its configuration end with status 1, so status 2 can only mean
// trouble with the configuration itself. Each test starts from an empty folder, and only the
// first-run test uses one folder for two runs.
TEST(FrameCli, FailureBannerSpeaksTheConfiguredLanguage) {
  struct Case {
    // Both separators are covered, "_" and "-", and a locale without a translation, xx-YY, falls
    // back to the English banner.
    std::string locale;
    std::string banner;
  } cases[] = {{"de_DE", "FEHLGESCHLAGEN"}, {"zh_TW", "失敗"}, {"fr-CA", "ECHEC"}, {"xx-YY", "FAILED"}};
  for (const auto& c : cases) {
    TempDir config;
    const std::string file = config.Write("config.json", R"({"Locale":")" + c.locale + R"("})");
    auto r = RunVexa({"foo"}, {{"CUMULO_CONFIG_HOME", config.Path()}});
    EXPECT_EQ(r.status, 1) << c.locale;
    // A search from the right limited to position 0 matches only a prefix, and the newline makes
    // the banner the whole first line.
    EXPECT_EQ(r.err.rfind(c.banner + "\n", 0), 0u) << c.locale << ": " << r.err;
    EXPECT_EQ(ReadFileText(file), R"({"Locale":")" + c.locale + R"("})") << "reading never rewrites";
  }
}

TEST(FrameCli, FirstRunCreatesTheHostRecordAndTheSecondReadsIt) {
  TempDir config;
  auto first = RunVexa({"foo"}, {{"CUMULO_CONFIG_HOME", config.Path()}});
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.err.rfind("FAILED\n", 0), 0u) << first.err;
  ASSERT_TRUE(config.Exists("config.json"));
  const std::string created = config.Read("config.json");
  EXPECT_EQ(created.rfind("{\n  \"APIEndpoint\": \"\",\n", 0), 0u) << created;
  // With the first check this pins the layout: two-space indent, APIEndpoint first,
  // UpdateNotificationInterval last before the closing brace.
  EXPECT_NE(created.find("\"UpdateNotificationInterval\": 0\n}"), std::string::npos) << created;
  EXPECT_FALSE(config.Exists(".cf/config.json"));

  auto second = RunVexa({"foo"}, {{"CUMULO_CONFIG_HOME", config.Path()}});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, first.err);
  EXPECT_EQ(config.Read("config.json"), created);
}

TEST(FrameCli, MetadataRequestCreatesNoConfiguration) {
  TempDir config;
  auto r = RunVexa({"SendMetadata"}, {{"CUMULO_CONFIG_HOME", config.Path()}});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::filesystem::is_empty(config.Path()));
}

TEST(FrameCli, BrokenHostRecordStopsWithStatusTwoAndStaysAsItWas) {
  // The first text is not JSON at all; the second is valid JSON whose Locale has the wrong type.
  for (const std::string contents : {"{bad", R"({"Locale": 7})"}) {
    TempDir config;
    config.Write("config.json", contents);
    auto r = RunVexa({"foo"}, {{"CUMULO_CONFIG_HOME", config.Path()}});
    EXPECT_EQ(r.status, 2) << contents;
    // The message names the file, so that the user knows which one to mend.
    EXPECT_EQ(r.err.rfind("configuration error: " + config.Path() + "/config.json: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(config.Read("config.json"), contents);
  }
}

TEST(FrameCli, UnwritableConfigurationDirectoryStopsWithStatusTwo) {
  TempDir root;
  root.Write("blocker", "a file where the folder should be");
  // A regular file in the middle of the path stops the folder from being created even for root,
  // which permission bits would not.
  auto r = RunVexa({"foo"}, {{"CUMULO_CONFIG_HOME", root.Path() + "/blocker/cfg"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("configuration error: ", 0), 0u) << r.err;
  EXPECT_EQ(root.Read("blocker"), "a file where the folder should be");
}

}  // namespace
}  // namespace vexa::testing
