// The plugin binary as the host runs it: metadata exchange, root help, mistyped commands and the
// failure banner.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/golden.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vexa::testing {
namespace {

constexpr char kMetadata[] =
    R"({"Name":"vexa","Aliases":null,"Version":{"Major":0,"Minor":0,"Build":5},"MinCliVersion":{"Major":0,)"
    R"("Minor":0,"Build":1},"Namespaces":[{"ParentName":"","Name":"vexa","Aliases":null,"Description":)"
    R"("Manage Vexalis","Stage":""}],"Commands":[{"Namespace":"vexa","Name":"help","Alias":"","Aliases":null,)"
    R"("Description":"Help about any command","Usage":"help [command]","Flags":null,"Hidden":false,"Stage":""},)"
    R"({"Namespace":"vexa","Name":"zantic","Alias":"","Aliases":["zqx"],"Description":)"
    R"("Quillon Zantic (ZQX) service","Usage":"zantic [operation]","Flags":null,"Hidden":false,"Stage":""}],)"
    R"("SDKVersion":{"Major":0,"Minor":3,"Build":0},"DelegateBashCompletion":false})";

bool isEmptyDir(const std::string& path) {
  return std::filesystem::is_empty(path);
}

TEST(Metadata, SendMetadataPrintsTheCompactRecordAndTouchesNoFile) {
  TempDir home, config, cwd;
  auto r = RunVexa({"SendMetadata"}, {{"HOME", home.Path()}, {"CUMULO_CONFIG_HOME", config.Path()}}, cwd.Path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kMetadata);  // no line break after the closing brace
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(isEmptyDir(home.Path()));
  EXPECT_TRUE(isEmptyDir(config.Path()));
  EXPECT_TRUE(isEmptyDir(cwd.Path()));
}

TEST(Metadata, OtherSpellingsReachTheCommandTree) {
  struct Case {
    std::vector<std::string> args;
    std::string word;
  } cases[] = {{{"sendmetadata"}, "sendmetadata"}, {{"SendMetadata", "x"}, "SendMetadata"}};
  for (const auto& c : cases) {
    auto r = RunVexa(c.args);
    EXPECT_EQ(r.status, 1) << c.word;
    EXPECT_EQ(r.out, "") << c.word;
    EXPECT_EQ(r.err, "FAILED\nError executing command:\nunknown command \"" + c.word + "\" for \"vexa\"\n\n");
  }
}

TEST(RootHelp, NoArgumentsPrintsTheRootHelp) {
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--help"}, {"-h"}, {"help"}}) {
    auto r = RunVexa(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Golden("help/root.txt")) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(r.err, "");
  }
}

TEST(RootHelp, UnknownHelpTopicGoesToTheErrorStreamWithTheRootUsage) {
  auto r = RunVexa({"help", "foo", "bar"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Unknown help topic [`foo` `bar`]\n" + Golden("help/root.txt"));
}

TEST(MistypedCommand, UnknownWordAtTheRootFailsWithSuggestions) {
  auto r = RunVexa({"zanti"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "FAILED\nError executing command:\nunknown command \"zanti\" for \"vexa\"\n\n"
            "Did you mean this?\n\tzantic\n\n\n");
}

TEST(MistypedCommand, GroupAliasAloneIsReportedButNotAnError) {
  auto r = RunVexa({"zqx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "FAILED\n'zqx' is not a registered command. See 'cumulo vexa zantic help'.\n\n");
}

TEST(MistypedCommand, UnknownFlagPrintsUsageThenTheFailure) {
  auto r = RunVexa({"--bogus"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Golden("help/root.txt") + "\nFAILED\nError executing command:\nunknown flag: --bogus\n\n");
}

TEST(Colours, BannerIsRedAndBoldWhenSwitchedOnAndPlainOtherwise) {
  auto on = RunVexa({"foo"}, {{"CUMULO_COLOR", "true"}});
  EXPECT_TRUE(on.err.starts_with("\x1b[31;1mFAILED\x1b[0m\n")) << on.err;
  auto old = RunVexa({"foo"}, {{"CUMULO_COLOR", ""}, {"CIRRANE_COLOR", "true"}});
  EXPECT_TRUE(old.err.starts_with("\x1b[31;1mFAILED\x1b[0m\n")) << old.err;
  for (const auto& env : std::vector<std::map<std::string, std::string>>{{}, {{"CUMULO_COLOR", "false"}}}) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"foo"}, {}, {"zqx"}}) {
      auto r = RunVexa(args, env);
      EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
      EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vexa::testing
