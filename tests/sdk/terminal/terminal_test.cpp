/*
 * Checks when terminal text is coloured, how colour sequences are added and stripped, and how
 * control characters are shown. The colour choice is tested first as a plain function over its
 * inputs and then through the real environment variables. Those variables and the colour switch
 * belong to the whole process, so the ColorEnv fixture saves them before a test and puts them back
 * after it. UITest builds on that fixture and adds a TerminalUI over string streams, which lets
 * tests compare what goes to the output and to the error stream.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/os/env.h"
#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/console_text.h"
#include "sdk/cirrane/terminal/ui.h"

namespace vexa::sdk::cirrane::terminal {
namespace {

namespace os = platform::os;

// Restores the colour variables and the switch after each test.
class ColorEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {os::LookupEnv("CUMULO_COLOR"), os::LookupEnv("CIRRANE_COLOR")};
    savedNoColor_ = os::LookupEnv("NO_COLOR");
    // A NO_COLOR from the environment the tests are run in would change the results, so it is
    // removed once its value has been saved.
    os::Unsetenv("NO_COLOR");
    savedSwitch_ = ColorSwitch();
  }
  void TearDown() override {
    restore("CUMULO_COLOR", saved_.first);
    restore("CIRRANE_COLOR", saved_.second);
    restore("NO_COLOR", savedNoColor_);
    SetColorSwitch(savedSwitch_);
  }
  static void set(const char* name, const std::optional<std::string>& value) { restore(name, value); }

 private:
  // No value removes the variable, while an empty string sets it to empty. The difference matters
  // for putting back exactly what was there before.
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      os::Setenv(name, *value);
    } else {
      os::Unsetenv(name);
    }
  }
  // The first holds CUMULO_COLOR and the second CIRRANE_COLOR; SetUp and TearDown must keep to
  // this order.
  std::pair<std::optional<std::string>, std::optional<std::string>> saved_;
  std::optional<std::string> savedNoColor_;
  bool savedSwitch_ = false;
};

// The setting is looked at first and decides if it is "true" or "false". Otherwise a non-empty
// NO_COLOR turns colours off, and failing that the console flag is the answer: "no" with NO_COLOR
// "1" gives false on a console, "no" with an empty one gives true.
TEST(ColorDecision, NoColorSwitchesColoursOffUnlessTheColourSettingSaysOtherwise) {
  const struct {
    const char* setting;
    const char* noColor;
    bool console;
    bool want;
  } cases[] = {
      {"", "", true, true},  // nothing set (or NO_COLOR empty): the console decides
      {"", "", false, false},
      {"", "1", true, false},      // any non-empty NO_COLOR turns them off on a console
      {"", "0", true, false},      // whatever its value
      {"true", "1", false, true},  // the colour setting keeps precedence
      {"false", "", true, false},
      {"no", "1", true, false},  // a setting that decides nothing leaves it to NO_COLOR
      {"no", "", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorDecision(c.setting, c.noColor, c.console), c.want)
        << "'" << c.setting << "' NO_COLOR='" << c.noColor << "' console=" << c.console;
  }
}

TEST_F(ColorEnv, ColourSettingFollowsTheVariablesWithTheConsoleAsFallback) {
  InitTerminal();
  // The tests may run with or without a console, so the rows marked Console are measured against
  // what this run reports. CUMULO_COLOR wins over CIRRANE_COLOR if both are set.
  const bool console = TerminalSupportsColors();
  enum Want { On, Off, Console };
  struct Case {
    std::optional<std::string> cumulo, cirrane;
    Want want;
  } cases[] = {
      {std::nullopt, std::nullopt, Console},
      {"false", "true", Off},
      {"true", std::nullopt, On},
      {"", "true", On},  // an empty setting falls back to the old name
      {std::nullopt, "false", Off},
      {"no", std::nullopt, Console},
      {"TRUE", std::nullopt, Console},  // compared exactly: any other text leaves it to the console
      {"", "", Console},
  };
  for (const auto& c : cases) {
    set("CUMULO_COLOR", c.cumulo);
    set("CIRRANE_COLOR", c.cirrane);
    const bool expected = c.want == On || (c.want == Console && console);
    EXPECT_EQ(ColorsEnabled(), expected) << c.cumulo.value_or("<unset>") << " / " << c.cirrane.value_or("<unset>");
  }
}

TEST_F(ColorEnv, NoColorFromTheEnvironmentGivesWayToTheColourSetting) {
  InitTerminal();
  set("NO_COLOR", "1");
  set("CUMULO_COLOR", std::nullopt);
  set("CIRRANE_COLOR", std::nullopt);
  EXPECT_FALSE(ColorsEnabled());
  set("CIRRANE_COLOR", "true");
  // The variables are read anew: the second call sees the change made since the first.
  EXPECT_TRUE(ColorsEnabled());
}

TEST_F(ColorEnv, RolesWrapTextInTheirAttributesOnlyWhenColoursAreOn) {
  SetColorSwitch(true);
  EXPECT_EQ(FailureColor("FAILED"), "\x1b[31;1mFAILED\x1b[0m");
  EXPECT_EQ(SuccessColor("OK"), "\x1b[32;1mOK\x1b[0m");
  EXPECT_EQ(HeaderColor("h"), "\x1b[1mh\x1b[0m");
  EXPECT_EQ(PromptColor("p"), "\x1b[36;1mp\x1b[0m");
  EXPECT_EQ(TableContentHeaderColor("c"), "\x1b[36;1mc\x1b[0m");
  EXPECT_EQ(WarningColor("w"), "\x1b[35;1mw\x1b[0m");
  // Empty text still gets its start and reset sequences while colours are on.
  EXPECT_EQ(WarningColor(""), "\x1b[35;1m\x1b[0m");
  SetColorSwitch(false);
  EXPECT_EQ(FailureColor("FAILED"), "FAILED");
  EXPECT_EQ(HeaderColor(""), "");
}

// A sequence is ESC and "[", then nothing, one number or two numbers joined by ";", each of one or
// two digits, and a closing letter or sign such as m, K or |. "1;m" lacks its second number and
// stays as it is, like a sequence that is cut short.
TEST(StripEscapes, RemovesExactlyTheColourSequences) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\x1b[31;1mFAILED\x1b[0m", "FAILED"},
      {"\x1b[1mbold\x1b[m", "bold"},
      {"a\x1b[Kb", "ab"},
      {"a\x1b[12;34|b", "ab"},
      {"a\x1b[123mb", "a\x1b[123mb"},   // three digits do not form a sequence
      {"a\x1b[1;234mb", "a\x1b[1;234mb"},
      {"a\x1b[1;mb", "a\x1b[1;mb"},
      {"\x1b[", "\x1b["},
      {"\x1b", "\x1b"},
      {"plain", "plain"},
      {"日本\x1b[36;1m語\x1b[0m", "日本語"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripEscapes(c.in), c.out) << c.in;
}

class UITest : public ColorEnv {
 protected:
  std::istringstream in;
  std::ostringstream out, err;
  TerminalUI ui{in, out, err};
};

// Say takes its text as it stands, so "%d" is printed literally, while Sayf fills it in.
TEST_F(UITest, SayPrintsTextWithoutFormatting) {
  ui.Say("100%d done");
  ui.Sayf("%d items", 3);
  EXPECT_EQ(out.str(), "100%d done\n3 items\n");
  EXPECT_EQ(err.str(), "");
}

// An empty message still takes up its own line, hence three line breaks after the second banner.
TEST_F(UITest, FailedWritesBannerMessageAndEmptyLineToTheErrorStream) {
  SetColorSwitch(false);
  ui.Failed("x");
  ui.Failed("");
  EXPECT_EQ(err.str(), "FAILED\nx\n\nFAILED\n\n\n");
  EXPECT_EQ(out.str(), "");
}

TEST(EscapeControls, ShowsControlCharactersOtherThanLineFeedAndTab) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text\twith tab\nand lines", "plain text\twith tab\nand lines"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"clear\x1b[2J\rover", "clear\\x1b[2J\\x0dover"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"c1 csi \xc2\x9b"
       "2J, n\xc2\xa0"
       "bsp, \xc3\xa9",
       "c1 csi \\u009b2J, n\xc2\xa0"
       "bsp, \xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
}

// Service text reaches a console escaped, and a pipe or file unchanged.
TEST_F(UITest, ServiceTextIsEscapedOnlyWhenTheStreamIsAConsole) {
  const std::string hostile = "bad\x1b[2J\x1b]0;title\x07";
  for (const bool console : {false, true}) {
    SCOPED_TRACE(console ? "console" : "pipe");
    SetConsoleStreams(console, console);
    out.str("");
    err.str("");
    ui.Failed(hostile);
    auto table = ui.Table({"name\x1b[8m"});
    table->Add({"value \x1b[31m"});
    table->Print();
    // Set back before the checks, so the setting does not carry over into other tests.
    SetConsoleStreams(false, false);
    if (console) {
      EXPECT_EQ(err.str(), "FAILED\nbad\\x1b[2J\\x1b]0;title\\x07\n\n");
      EXPECT_EQ(out.str(), "name\\x1b[8m   \nvalue \\x1b[31m   \n");
    } else {
      EXPECT_EQ(err.str(), "FAILED\n" + hostile + "\n\n");
      EXPECT_EQ(out.str(), "name\x1b[8m   \nvalue \x1b[31m   \n");
    }
  }
}

// Both write to the output stream, unlike Failed, and Warn does not treat "%" as a format.
TEST_F(UITest, OkAndWarnUseTheirColours) {
  SetColorSwitch(true);
  ui.Ok();
  ui.Warn("careful 50%");
  EXPECT_EQ(out.str(), "\x1b[32;1mOK\x1b[0m\n\x1b[35;1mcareful 50%\x1b[0m\n");
}

}  // namespace
}  // namespace vexa::sdk::cirrane::terminal
