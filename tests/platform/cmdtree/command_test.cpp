/*
 * Runs argument lists through a small command tree and checks what came of them: which action ran,
 * which help was asked for, which error came back and what reached the error stream. The fixture
 * builds a new tree for each test, with actions that only write to a shared record, and the tests
 * read that record after Execute. Bound variables and set flags keep their state between Execute
 * calls on one tree, so the order of runs within a test matters. A few tests query the tree
 * without running it, and the last one checks the edit distance alone.
 */
#include "platform/cmdtree/command.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vexa::platform::cmdtree {
namespace {

// app
// ├── group (alias g, persistent --output)
// │   ├── list
// │   ├── get (required --id)
// │   └── secret (hidden)
// └── other
class TreeTest : public ::testing::Test {
 protected:
  Command root;
  std::ostringstream out, err;
  // Targets of the flags bound in SetUp: parsing writes here through the pointers given there.
  bool help = false;
  std::string output, id;
  bool all = false;
  std::vector<std::string> ran;           // "command arg1 arg2"
  std::vector<std::string> helpShownFor;  // "command|args"

  // Owned by the tree, not by the fixture; these only point to commands that SetUp has moved into
  // their parents.
  Command* group = nullptr;
  Command* get = nullptr;

  // The action holds the fixture's `this`, so it must not run after the fixture is gone. Only
  // positional arguments reach the record: "group list x y" leaves "list x y".
  Action recorder() {
    return [this](Command& c, const std::vector<std::string>& args) -> Result<void> {
      std::string line = c.Name();
      for (const auto& a : args) line += " " + a;
      ran.push_back(line);
      return {};
    };
  }

  std::unique_ptr<Command> leaf(const std::string& use) {
    auto c = std::make_unique<Command>();
    c->use = use;
    c->shortHelp = use + " things";
    c->action = recorder();
    return c;
  }

  void SetUp() override {
    // The command's name is the first word of this text, so "app [command]" is called "app" in
    // paths and messages.
    root.use = "app [command]";
    // Keeps error messages off the error stream, so that `err` can be compared with the usage text
    // alone.
    root.silenceErrors = true;
    root.SetOut(&out);
    root.SetErr(&err);
    root.PersistentFlags().Bool(&help, "help", "h", false, "Show help.");
    // Names the command path, so a test can tell whose usage was printed.
    root.SetUsageRenderer([](const Command& c) { return "usage of " + c.CommandPath() + "\n"; });
    // Records the request instead of printing help. Each argument is followed by a comma, so {"g"}
    // gives "group|g," and an empty list gives "app|".
    root.SetHelpFunc([this](Command& c, const std::vector<std::string>& args) {
      std::string line = c.Name() + "|";
      for (const auto& a : args) line += a + ",";
      helpShownFor.push_back(line);
    });

    auto g = std::make_unique<Command>();
    g->use = "group [operation]";
    g->aliases = {"g"};
    g->PersistentFlags().String(&output, "output", "o", "table", "Format.");
    g->AddCommand(leaf("list"));
    auto getCmd = leaf("get");
    getCmd->Flags().String(&id, "id", "", "", "The id.");
    getCmd->Flags().Bool(&all, "all", "", false, "All.");
    getCmd->MarkFlagRequired("id");
    // The address comes from AddCommand's result, since getCmd is null after the move.
    get = &g->AddCommand(std::move(getCmd));
    auto secret = leaf("secret");
    secret->hidden = true;
    g->AddCommand(std::move(secret));
    group = &root.AddCommand(std::move(g));
    root.AddCommand(leaf("other"));
  }
};

TEST_F(TreeTest, RunsTheCommandNamedByTheLeadingWordsWithItsPositionalArguments) {
  ASSERT_TRUE(root.Execute({"group", "list", "x", "y"}).has_value());
  EXPECT_EQ(ran, std::vector<std::string>{"list x y"});
}

// The search for the subcommand has to step over "json" as the value of --output, or it would look
// for a command of that name.
TEST_F(TreeTest, FindsByAliasAndAcceptsInheritedFlagsBeforeTheSubcommand) {
  ASSERT_TRUE(root.Execute({"g", "--output", "json", "list"}).has_value());
  EXPECT_EQ(ran, std::vector<std::string>{"list"});
  EXPECT_EQ(output, "json");
}

TEST_F(TreeTest, RunsHiddenCommands) {
  ASSERT_TRUE(root.Execute({"group", "secret"}).has_value());
  EXPECT_EQ(ran, std::vector<std::string>{"secret"});
}

TEST_F(TreeTest, UnknownWordAtTheRootIsAnErrorWithSuggestions) {
  // "grop" is one letter short of "group". "GR" is three letters short and is found as a prefix.
  // With no suggestion the message ends right after the path, without a line break.
  struct Case {
    std::string word, message;
  } cases[] = {
      {"grop", "unknown command \"grop\" for \"app\"\n\nDid you mean this?\n\tgroup\n"},
      {"GR", "unknown command \"GR\" for \"app\"\n\nDid you mean this?\n\tgroup\n"},  // prefix, any case
      {"zzzzzz", "unknown command \"zzzzzz\" for \"app\""},
  };
  for (const auto& c : cases) {
    auto result = root.Execute({c.word});
    ASSERT_FALSE(result.has_value()) << c.word;
    EXPECT_EQ(result.error().message, c.message);
  }
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(err.str(), "") << "errors are silenced and no usage follows an unknown command";
}

// Unlike at the root, an unknown word below it is no error: group has no action, so it shows its
// help and "lis" stays in the argument list.
TEST_F(TreeTest, PrefixOfACommandIsNotTheCommand) {
  ASSERT_TRUE(root.Execute({"group", "lis"}).has_value());
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(helpShownFor, std::vector<std::string>{"group|group,lis,"});
}

// The list holds the words as typed, so the alias "g" stands after the bar while the resolved name
// stands before it.
TEST_F(TreeTest, ACommandWithoutActionShowsHelpWithTheWholeArgumentList) {
  ASSERT_TRUE(root.Execute({}).has_value());
  ASSERT_TRUE(root.Execute({"g"}).has_value());
  EXPECT_EQ(helpShownFor, (std::vector<std::string>{"app|", "group|g,"}));
}

// --id is missing here, yet the run succeeds, because help is answered before required flags are
// checked.
TEST_F(TreeTest, HelpFlagWinsOverMissingRequiredFlags) {
  ASSERT_TRUE(root.Execute({"group", "get", "--help"}).has_value());
  EXPECT_EQ(helpShownFor, std::vector<std::string>{"get|group,get,--help,"});
  EXPECT_TRUE(ran.empty());
}

TEST_F(TreeTest, MissingRequiredFlagIsReportedAfterParsingWithUsageOnTheErrorStream) {
  auto result = root.Execute({"group", "get", "--all"});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "required flag(s) \"id\" not set");
  // The renderer ends its text with one line break; the second is added when the usage is printed.
  EXPECT_EQ(err.str(), "usage of app group get\n\n");
  EXPECT_TRUE(ran.empty());
}

TEST_F(TreeTest, FlagErrorPrintsUsageAndReturnsTheParsersMessage) {
  auto result = root.Execute({"group", "list", "--bogus"});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "unknown flag: --bogus");
  EXPECT_EQ(err.str(), "usage of app group list\n\n");
}

TEST_F(TreeTest, ErrorsOfTheTreeAreUsageErrorsAndOnlyThoseShowTheUsage) {
  struct Case {
    std::vector<std::string> args;
    ErrorKind kind;
    std::string err;
  };
  // Refuses any positional word. The failure names no kind, and the "extra" case expects it to
  // come back as kUsage.
  get->args = [](const Command&, const std::vector<std::string>& positional,
                 const std::vector<std::string>&) -> Result<void> {
    if (positional.empty()) return {};
    return Fail("no words please");
  };
  // Relies on list being the first command, as it was added first. Its failure must come back with
  // its own kind and without usage text.
  group->Commands().front()->action = [](Command&, const std::vector<std::string>&) -> Result<void> {
    return Fail("the action's own failure", ErrorKind::kServiceAnswer);
  };
  const std::vector<Case> cases = {
      // Flags stay set between runs of one tree: the required one is missing only at first.
      {{"group", "get", "--all"}, ErrorKind::kUsage, "usage of app group get\n\n"},
      {{"group", "get", "--id", "1", "extra"}, ErrorKind::kUsage, "usage of app group get\n\n"},
      {{"group", "list", "--bogus"}, ErrorKind::kUsage, "usage of app group list\n\n"},
      {{"group", "list"}, ErrorKind::kServiceAnswer, ""},
  };
  for (const auto& c : cases) {
    // Drops the usage text of the case before, so each comparison sees one run.
    err.str("");
    auto result = root.Execute(c.args);
    ASSERT_FALSE(result.has_value()) << c.args.back();
    EXPECT_EQ(result.error().kind, c.kind) << c.args.back();
    EXPECT_EQ(err.str(), c.err) << c.args.back();
  }
  EXPECT_TRUE(ran.empty());
}

// --all=false counts as changed although it equals the default, and the order is by name, not by
// place on the command line.
TEST_F(TreeTest, VisitsChangedFlagsInOrderOfNamesIncludingInheritedOnes) {
  ASSERT_TRUE(root.Execute({"group", "get", "--output=yaml", "--id", "7", "--all=false"}).has_value());
  std::vector<std::string> seen;
  get->VisitChangedFlags([&](Flag& f) { seen.push_back(f.Name()); });
  EXPECT_EQ(seen, (std::vector<std::string>{"all", "id", "output"}));
}

// A persistent flag is local to the command that declares it and inherited below it: output is
// group's own, while get inherits it along with help from the root.
TEST_F(TreeTest, SeparatesOwnAndInheritedFlags) {
  std::vector<std::string> local, inherited;
  for (Flag* f : group->LocalFlags().Sorted()) local.push_back(f->Name());
  for (Flag* f : get->InheritedFlags().Sorted()) inherited.push_back(f->Name());
  EXPECT_EQ(local, std::vector<std::string>{"output"});
  EXPECT_EQ(inherited, (std::vector<std::string>{"help", "output"}));
}

// "secre" is a prefix of "secret" and one letter short of it, so only the hidden mark keeps it
// out.
TEST_F(TreeTest, SuggestionsLeaveOutHiddenCommands) {
  EXPECT_EQ(group->SuggestionsFor("secre"), std::vector<std::string>{});
  EXPECT_EQ(group->SuggestionsFor("gte"), std::vector<std::string>{"get"});
}

TEST_F(TreeTest, NamesAndPaths) {
  EXPECT_EQ(group->Name(), "group");
  EXPECT_EQ(group->NameAndAliases(), "group, g");
  EXPECT_EQ(get->CommandPath(), "app group get");
  EXPECT_TRUE(group->HasAvailableSubCommands());
  EXPECT_FALSE(group->Runnable());
}

// "kitten" becomes "sitting" by two replaced letters and one added; against an empty word the
// distance is the other word's length.
TEST(EditDistance, IgnoresCase) {
  struct Case {
    const char *a, *b;
    size_t distance;
  } cases[] = {{"", "", 0}, {"abc", "ABC", 0}, {"kitten", "sitting", 3}, {"zantic", "zantc", 1}, {"", "ab", 2}};
  for (const auto& c : cases) EXPECT_EQ(EditDistanceIgnoringCase(c.a, c.b), c.distance) << c.a << " " << c.b;
}

}  // namespace
}  // namespace vexa::platform::cmdtree
