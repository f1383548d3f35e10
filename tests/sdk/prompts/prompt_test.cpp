// Prompts over in-memory input and output: question lines, conversions, corrections, looping
// and the UI's prompt operations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <sstream>
#include <type_traits>
#include <vector>

#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/prompt.h"
#include "sdk/cirrane/terminal/ui.h"
#include "sdk/i18n/i18n.h"

namespace vexa::sdk::cirrane::terminal {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A destination can only be made from the supported variables.
static_assert(std::is_constructible_v<Destination, bool&>);
static_assert(std::is_constructible_v<Destination, signed char&>);
static_assert(std::is_constructible_v<Destination, long long&>);
static_assert(std::is_constructible_v<Destination, unsigned short&>);
static_assert(std::is_constructible_v<Destination, float&>);
static_assert(std::is_constructible_v<Destination, std::string&>);
static_assert(std::is_constructible_v<Destination, std::any&>);
// The refusals are checked while compiling. Plain char is a type of its own, so it is turned away
// although signed char is accepted, and const int& is turned away because an answer could not be
// written back through it.
static_assert(!std::is_constructible_v<Destination, std::vector<int>&>);
static_assert(!std::is_constructible_v<Destination, char&>);
static_assert(!std::is_constructible_v<Destination, const char*&>);
static_assert(!std::is_constructible_v<Destination, const int&>);

// The values are separate bits, so a table row can combine them: kRequired | kNoLoop is 5, and
// optionsOf turns that into both options.
enum OptionFlags { kNone = 0, kRequired = 1, kHideDefault = 2, kNoLoop = 4 };

// Covers just the three on/off options. A test that needs a ValidateFunc builds its PromptOptions
// itself.
PromptOptions optionsOf(int flags) {
  PromptOptions options;
  options.Required = (flags & kRequired) != 0;
  options.HideDefault = (flags & kHideDefault) != 0;
  options.NoLoop = (flags & kNoLoop) != 0;
  return options;
}

// Runs a real TerminalUI over string streams. The colour switch outlives a test, so it is saved
// first and put back afterwards. Colours start switched off, which lets the expected texts be
// written without escape sequences unless a test turns them on.
class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSwitch_ = ColorSwitch();
    SetColorSwitch(false);
  }
  void TearDown() override { SetColorSwitch(savedSwitch_); }

  // A UI whose input holds the given text.
  TerminalUI& ui(const std::string& input) {
    // Replacing the text does not reset the stream's state. If an earlier prompt read to the end
    // of the input, the end-of-file and fail bits would still be set and the next read would fail
    // at once, so clear() has to follow. The output is not emptied here and adds up over several
    // calls; a test that compares case by case empties out_ itself.
    in_.str(input);
    in_.clear();
    return ui_;
  }
  std::string output() const { return out_.str(); }

  std::istringstream in_;
  std::ostringstream out_, err_;
  // Members are built in the order of their declaration, so the three streams must stay above the
  // UI that is constructed from them.
  TerminalUI ui_{in_, out_, err_};

 private:
  bool savedSwitch_ = false;
};

// The arguments are formatted into the question before it is shown. An answer is trimmed and its
// case ignored, so "  NO " counts as no. A bare line break is not an error but gives false.
TEST_F(PromptTest, ConfirmReadsYesAndNoOnceWithoutShowingTheDefault) {
  struct Case {
    std::string input;
    bool want;
  } cases[] = {{"Yes\n", true}, {"y\n", true}, {"  NO \n", false}, {"n\n", false}, {"\n", false}};
  for (const auto& c : cases) {
    out_.str("");
    auto answer = ui(c.input).Confirm("Delete %s?", "it");
    ASSERT_TRUE(answer.has_value()) << c.input << answer.error().Text();
    EXPECT_EQ(*answer, c.want) << c.input;
    if (c.input != "\n") {
      EXPECT_THAT(output(), StartsWith("Delete it? > ")) << c.input;
    }
  }
}

// Confirm does not loop: "ja" is refused although a valid "y" waits on the next line. The single
// question followed by the echoed answer shows that the second line was not asked for.
TEST_F(PromptTest, ConfirmRefusesOtherAnswersAtOnce) {
  auto answer = ui("ja\ny\n").Confirm("Sure?");
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(IsInputError(answer.error(), ErrInputNotBool));
  EXPECT_EQ(answer.error().Text(), "input must be 'y', 'n', 'yes' or 'no'");
  EXPECT_EQ(output(), "Sure? > ja\n") << "asked once, no correction";
}

// The default counts for an empty answer alone; with a default of true, "n" still gives false.
TEST_F(PromptTest, ConfirmWithDefaultKeepsTheDefaultOnAnEmptyAnswer) {
  EXPECT_EQ(ui("\n").ConfirmWithDefault(true, "Go?").value(), true);
  EXPECT_EQ(ui("n\n").ConfirmWithDefault(true, "Go?").value(), false);
  EXPECT_EQ(ui("\n").ConfirmWithDefault(false, "Go?").value(), false);
}

TEST_F(PromptTest, QuestionLineShowsTheCurrentValue) {
  // With colours on, just the ">" mark is wrapped in a sequence. The question and the current
  // value in brackets stay plain.
  SetColorSwitch(true);
  int count = 5;
  ASSERT_TRUE(ui("\n").Prompt("Count", std::nullopt).Resolve(count));
  EXPECT_EQ(output(), "Count (5) \x1b[36;1m>\x1b[0m \n");
  EXPECT_EQ(count, 5) << "an empty answer keeps the default";
}

// A bool shows its current value as the capital letter of the hint, other types show it in
// brackets. Required drops the current value, so a bool keeps a neutral [y/n] and a number shows
// nothing, while HideDefault removes the hint of a bool altogether. The uint8 row makes sure that
// 200 is printed as a number and not as a character.
TEST_F(PromptTest, QuestionLinesByTypeAndOptions) {
  bool yes = true, no = false;
  double ratio = 0.25, big = 1e21;
  std::string text = "abc";
  uint8_t small = 200;
  struct Case {
    const char* name;
    int flags;
    Destination destination;
    std::string want;
  } cases[] = {
      {"bool true", kNone, yes, "Q [Y/n] > "},         {"bool false", kNone, no, "Q [y/N] > "},
      {"bool required", kRequired, yes, "Q [y/n] > "}, {"bool hidden default", kHideDefault, yes, "Q > "},
      {"double", kNone, ratio, "Q (0.25) > "},         {"large double", kNone, big, "Q (1e+21) > "},
      {"string", kNone, text, "Q (abc) > "},           {"uint8", kNone, small, "Q (200) > "},
      {"required number", kRequired, small, "Q > "},
  };
  for (auto& c : cases) {
    out_.str("");
    (void)ui("\n").Prompt("Q", optionsOf(c.flags)).Resolve(c.destination);
    // Only the beginning is compared, and the result of Resolve is ignored, because the required
    // prompts refuse the empty answer, print a correction and ask again until the input ends.
    EXPECT_THAT(output(), StartsWith(c.want)) << c.name;
  }
}

TEST_F(PromptTest, AnswersConvertIntoTheVariable) {
  int8_t i8 = 0;
  uint16_t u16 = 0;
  int64_t i64 = 0;
  unsigned long long ull = 0;
  float f32 = 0;
  double f64 = 0;
  std::string text;
  bool flag = false;
  // The Destination is made from a reference to the caller's variable, so passing it by value
  // still writes the answer into that variable.
  auto resolve = [this](const std::string& answer, Destination destination) {
    return ui(answer + "\n").Prompt("Q", std::nullopt).Resolve(std::move(destination));
  };
  // The answers sit on the edges of their types: -128 is the lowest int8, 65535 the highest uint16
  // and 18446744073709551615 is 2^64 - 1. A leading "+" is accepted for signed integers and for
  // floating point.
  ASSERT_TRUE(resolve("-128", i8));
  EXPECT_EQ(i8, -128);
  ASSERT_TRUE(resolve("65535", u16));
  EXPECT_EQ(u16, 65535);
  ASSERT_TRUE(resolve("+42", i64));
  EXPECT_EQ(i64, 42);
  ASSERT_TRUE(resolve("18446744073709551615", ull));
  EXPECT_EQ(ull, 18446744073709551615ull);
  ASSERT_TRUE(resolve("2.5e-3", f64));
  EXPECT_DOUBLE_EQ(f64, 0.0025);
  ASSERT_TRUE(resolve("-1.5", f32));
  EXPECT_FLOAT_EQ(f32, -1.5f);
  ASSERT_TRUE(resolve("+0.5", f64));
  EXPECT_DOUBLE_EQ(f64, 0.5);
  ASSERT_TRUE(resolve("  two words  ", text));
  EXPECT_EQ(text, "two words") << "a read line is trimmed";
  ASSERT_TRUE(resolve("YES", flag));
  EXPECT_TRUE(flag);
}

// Which error comes back depends on how far the answer is off. 128 is a valid integer but too big
// for int8, so it is out of range, while 9223372036854775808 is 2^63, beyond 64 signed bits, and
// counts as no number. In the same way 1e39 fits a double but not a float and is out of range,
// while 1e400 does not even fit a double. Unsigned variables refuse both signs, even "+1".
TEST_F(PromptTest, RejectedAnswersFailWithTheirInputErrorUnderNoLoop) {
  int8_t i8 = 7;
  uint32_t u32 = 7;
  int64_t i64 = 7;
  float f32 = 7;
  double f64 = 7;
  bool flag = true;
  struct Case {
    std::string answer;
    Destination destination;
    Error want;
  } cases[] = {
      {"abc", i64, ErrInputNotNumber},
      {"12x", i64, ErrInputNotNumber},
      {"9223372036854775808", i64, ErrInputNotNumber},
      {"1.5", i64, ErrInputNotNumber},
      {"-1", u32, ErrInputNotNumber},
      {"+1", u32, ErrInputNotNumber},
      // One sign only: a "+" must not let the parser take the sign that follows it.
      {"+-5", i64, ErrInputNotNumber},
      {"+-5", i8, ErrInputNotNumber},
      {"++5", i64, ErrInputNotNumber},
      {"+-5", u32, ErrInputNotNumber},
      {"+-5.0", f64, ErrInputNotFloatNumber},
      {"+-5.0", f32, ErrInputNotFloatNumber},
      {"+-inf", f64, ErrInputNotFloatNumber},
      {"128", i8, ErrInputOutOfRange},
      {"4294967296", u32, ErrInputOutOfRange},
      {"one", f64, ErrInputNotFloatNumber},
      {"1e400", f64, ErrInputNotFloatNumber},
      {"1e39", f32, ErrInputOutOfRange},
      {"maybe", flag, ErrInputNotBool},
  };
  for (auto& c : cases) {
    PromptOptions options;
    // Without this the prompt would print a correction and ask again, and the result would be the
    // end-of-input error instead of the one expected here.
    options.NoLoop = true;
    auto result = ui(c.answer + "\n").Prompt("Q", options).Resolve(c.destination);
    ASSERT_FALSE(result.has_value()) << c.answer;
    EXPECT_EQ(result.error().Text(), c.want.Text()) << c.answer;
  }
  // The numbers are checked after the whole table has run. None of the answers stands for 7, so a
  // value written by a refused answer would show here.
  EXPECT_EQ(i8, 7);
  EXPECT_EQ(u32, 7u);
  EXPECT_EQ(i64, 7);
  EXPECT_EQ(f32, 7.0f);
  EXPECT_EQ(f64, 7.0);
  EXPECT_TRUE(flag) << "a rejected answer leaves the variable as it was";
}

// Four answers take the four ways through the loop: "abc" fails the conversion, the empty line
// fails Required, "13" is a number but fails ValidateFunc, and "12" is stored. Each refusal prints
// its own line and then the question again.
TEST_F(PromptTest, LoopingPromptCorrectsAndAsksAgain) {
  PromptOptions options;
  options.Required = true;
  // The function gets the answer as text, before it is stored. An empty result accepts it, and the
  // text of a failure is printed as the correction.
  options.ValidateFunc = [](const std::string& answer) -> Result<void> {
    if (answer == "13") return Fail("13 is unlucky");
    return {};
  };
  int value = 0;
  ASSERT_TRUE(ui("abc\n\n13\n12\n").Prompt("Number", options).Resolve(value));
  EXPECT_EQ(value, 12);
  EXPECT_EQ(output(),
            "Number > abc\nPlease enter a valid number.\n"
            "Number > \nPlease enter value.\n"
            "Number > 13\n13 is unlucky\n"
            "Number > 12\n");

  out_.str("");
  // Both prompts write to the same output, which is why the checks search for parts of it. The
  // repeated question still shows 0 and [y/N], since the refused answers changed nothing.
  double ratio = 0;
  bool flag = false;
  ASSERT_TRUE(ui("x\n0.5\n").Prompt("Ratio", std::nullopt).Resolve(ratio));
  ASSERT_TRUE(ui("perhaps\nno\n").Prompt("Flag", std::nullopt).Resolve(flag));
  EXPECT_THAT(output(), HasSubstr("x\nPlease enter a valid floating number.\nRatio (0) > 0.5\n"));
  EXPECT_THAT(output(), HasSubstr("perhaps\nPlease enter 'y', 'n', 'yes' or 'no'.\nFlag [y/N] > no\n"));
}

// The sequence wraps the sentence but not its line break, which follows the reset.
TEST_F(PromptTest, CorrectionsUseTheFailureColour) {
  SetColorSwitch(true);
  int value = 0;
  ASSERT_TRUE(ui("a\n1\n").Prompt("N", optionsOf(kHideDefault)).Resolve(value));
  EXPECT_THAT(output(), HasSubstr("\x1b[31;1mPlease enter a valid number.\x1b[0m\n"));
}

TEST_F(PromptTest, CorrectionsAreTranslated) {
  i18n::SetT(i18n::Tfunc({"de_DE"}).value());
  int value = 0;
  // The language is shared by the whole process. Both prompts therefore run before it is set back
  // to English, and the checks come last: a failing ASSERT leaves the test at once and would
  // otherwise leave German switched on for later tests.
  const auto resolved = ui("\n4\n").Prompt("Zahl", optionsOf(kRequired)).Resolve(value);
  const auto endOfInput = ui("").Ask("Zahl");
  i18n::SetT(i18n::Tfunc({"en_US"}).value());
  ASSERT_TRUE(resolved);
  EXPECT_THAT(output(), HasSubstr("Zahl > \nGeben Sie einen Wert ein.\nZahl > 4\n"));
  ASSERT_FALSE(endOfInput.has_value());
  EXPECT_EQ(endOfInput.error().Text(), "Could not read from input: EOF") << "the German catalogue keeps it";
}

// The failure from ValidateFunc is handed back with its text unchanged, and the variable is not
// written.
TEST_F(PromptTest, ValidationFailureWithNoLoopIsReturned) {
  PromptOptions options;
  options.NoLoop = true;
  options.ValidateFunc = [](const std::string&) -> Result<void> { return Fail("not allowed"); };
  std::string text = "kept";
  auto result = ui("value\n").Prompt("Q", options).Resolve(text);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Text(), "not allowed");
  EXPECT_EQ(text, "kept");
}

TEST_F(PromptTest, InputThatEndsWithoutALineBreakFails) {
  // Text without a closing line break is not taken as an answer: "abc" fails in the same way as no
  // input at all.
  for (const std::string input : {"abc", ""}) {
    auto answer = ui(input).Ask("Name?");
    ASSERT_FALSE(answer.has_value()) << input;
    EXPECT_EQ(answer.error().Text(), "Could not read from input: EOF") << input;
  }
  // A looping prompt stops there too instead of asking forever.
  int value = 0;
  // "x" is refused as a number, so the prompt asks a second time, finds the input at its end and
  // returns that error.
  auto result = ui("x\n").Prompt("N", std::nullopt).Resolve(value);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Text(), "Could not read from input: EOF");
}

// Only the first line is read. The echo shows the trimmed answer and not the line as typed: the
// spaces around the name are gone from the output too.
TEST_F(PromptTest, AskReturnsTheAnswerAndEchoesPipedInput) {
  auto answer = ui("  Ada Lovelace \nrest\n").Ask("Name of %s?", "you");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "Ada Lovelace");
  EXPECT_EQ(output(), "Name of you? > Ada Lovelace\n");
}

// Only a line break is written in place of the answer, so output that follows starts on a fresh
// line.
TEST_F(PromptTest, PasswordFromAPipeIsNotEchoed) {
  auto answer = ui("s3cret\n").AskForPassword("Password?");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "s3cret");
  EXPECT_EQ(output(), "Password? > \n");
}

// These characters take several bytes above 0x7f each, which reading and trimming must pass
// through unchanged.
TEST_F(PromptTest, BytesOutsideAsciiAreKept) {
  auto answer = ui("Zoë 日本\n").Ask("Name?");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "Zoë 日本");
}

// The type held by the std::any before the question decides how the answer is converted, and the
// new value has that same type: an any holding int 5 shows "(5)" and then holds int 42. A refused
// answer leaves the old content in place.
TEST_F(PromptTest, DynamicHolderIsFilledWithItsContentType) {
  std::any number = 5;
  ASSERT_TRUE(ui("42\n").Prompt("N", std::nullopt).Resolve(number));
  ASSERT_EQ(number.type(), typeid(int));
  EXPECT_EQ(std::any_cast<int>(number), 42);
  EXPECT_THAT(output(), StartsWith("N (5) > "));

  std::any text = std::string("old");
  ASSERT_TRUE(ui("new\n").Prompt("T", std::nullopt).Resolve(text));
  EXPECT_EQ(std::any_cast<std::string>(text), "new");

  std::any flag = false;
  auto refused = ui("jein\n").Prompt("F", optionsOf(kNoLoop)).Resolve(flag);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(IsInputError(refused.error(), ErrInputNotBool));
  EXPECT_FALSE(std::any_cast<bool>(flag));
}

TEST_F(PromptTest, UnusableDestinationsFailBeforeAsking) {
  std::any list = std::vector<int>{1};
  std::any empty;
  // A Destination can also be made from a pointer, so a typed null pointer has to be caught at run
  // time like a plain nullptr.
  int* missing = nullptr;
  struct Case {
    Destination destination;
    std::string want;
  } cases[] = {
      {nullptr, "Q (invalid destination: nil)"},
      {missing, "Q (invalid destination: nil)"},
      {list, "Q (invalid destination: pointer to an interface of an unknown type std::vector<int"},
      {empty, "Q (invalid destination: pointer to an interface of an unknown type <nil>)"},
  };
  for (auto& c : cases) {
    auto result = ui("1\n").Prompt("Q", std::nullopt).Resolve(c.destination);
    ASSERT_FALSE(result.has_value()) << c.want;
    // Only the start is compared, because the rest of the vector's type name depends on the
    // standard library.
    EXPECT_THAT(result.error().Text(), StartsWith(c.want));
  }
  // The output is not emptied between the cases, so this one check covers them all.
  EXPECT_EQ(output(), "") << "nothing asked";
}

// The bracket holds the position of the current text, 2 for "b", and the answer is a position too,
// but the variable receives the text of the entry. "3" is out of range and "x" is no number, yet
// both give the same correction, after which the whole list is shown again.
TEST_F(PromptTest, ChoicePromptShowsTheEntriesAndTheCurrentChoice) {
  std::string choice = "b";
  ASSERT_TRUE(ui("3\nx\n1\n").ChoicesPrompt("Pick one", {"a", "b"}, std::nullopt).Resolve(choice));
  EXPECT_EQ(choice, "a");
  const std::string question = "Pick one\n1. a\n2. b\nEnter a number (2) > ";
  EXPECT_EQ(output(), question + "3\nPlease enter a number between 1 to 2.\n" + question +
                          "x\nPlease enter a number between 1 to 2.\n" + question + "1\n");
}

// A current text that is not among the entries leaves the brackets empty, while Required and
// HideDefault remove them.
TEST_F(PromptTest, ChoicePromptQuestionVariants) {
  struct Case {
    std::string current;
    int flags;
    std::string want;
  } cases[] = {
      {"none of them", kNone, "Q\n1. a\n2. a\nEnter a number () > "},
      {"a", kNone, "Q\n1. a\n2. a\nEnter a number (2) > "},  // the last equal entry
      {"a", kRequired, "Q\n1. a\n2. a\nEnter a number > "},
      {"a", kHideDefault, "Q\n1. a\n2. a\nEnter a number > "},
  };
  for (auto& c : cases) {
    out_.str("");
    std::string choice = c.current;
    ASSERT_TRUE(ui("2\n").ChoicesPrompt("Q", {"a", "a"}, optionsOf(c.flags)).Resolve(choice));
    EXPECT_EQ(output(), c.want + "2\n");
  }
}

// Positions run from 1 to the number of entries, so with two entries both 0 and 3 are out of
// range. Unlike the printed correction, the returned error does tell a wrong position from a text
// that is no number.
TEST_F(PromptTest, ChoicePromptErrorsWithNoLoop) {
  struct Case {
    std::string input;
    int flags;
    Error want;
  } cases[] = {
      {"0\n", kNoLoop, ErrInputOutOfRange},
      {"3\n", kNoLoop, ErrInputOutOfRange},
      {"one\n", kNoLoop, ErrInputNotNumber},
      {"+-1\n", kNoLoop, ErrInputNotNumber},  // not -1, which would be out of range
      {"\n", kRequired | kNoLoop, ErrInputEmpty},
  };
  for (auto& c : cases) {
    std::string choice = "a";
    auto result = ui(c.input).ChoicesPrompt("Q", {"a", "b"}, optionsOf(c.flags)).Resolve(choice);
    ASSERT_FALSE(result.has_value()) << c.input;
    EXPECT_EQ(result.error().Text(), c.want.Text()) << c.input;
    EXPECT_EQ(choice, "a");
  }
}

// Prompt accepts an int variable, but a choice is stored as text, so the type is refused although
// "1" would be a valid position.
TEST_F(PromptTest, ChoicePromptTakesOnlyAText) {
  int number = 1;
  auto result = ui("1\n").ChoicesPrompt("Q", {"a"}, std::nullopt).Resolve(number);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Text(), "Q (unsupported destination type: int32)");
}

// The index counts from 0 and names the first entry with the chosen text: picking 3 from x, y, x
// gives 0, and picking 3 from x and two empty entries gives 1. An empty answer gives -1. In the
// third row 9 is out of range, so the prompt asks again and takes the 3.
TEST_F(PromptTest, SelectOneReturnsTheIndexOfTheChosenEntry) {
  struct Case {
    std::vector<std::string> choices;
    std::string input;
    int want;
  } cases[] = {
      {{"x", "y", "x"}, "2\n", 1},
      {{"x", "y", "x"}, "\n", -1},
      {{"x", "y", "x"}, "9\n3\n", 0},
      {{"x", "y", "x"}, "1\n", 0},
      // An empty entry is a choice like any other; only no answer means none.
      {{"x", "", "y"}, "2\n", 1},
      {{"", "x"}, "1\n", 0},
      {{"x", "", ""}, "3\n", 1},
      {{"x", ""}, "\n", -1},
  };
  for (const auto& c : cases) {
    auto index = ui(c.input).SelectOne(c.choices, "Which %s?", "one");
    ASSERT_TRUE(index.has_value()) << c.input << index.error().Text();
    EXPECT_EQ(*index, c.want) << c.input << " of " << c.choices.size() << " entries";
  }
  // After the refused 9 there is nothing left to read. That comes back as an error and not as -1,
  // which is kept for an empty answer.
  auto failed = ui("9\n").SelectOne({"x"}, "Which?");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Text(), "Could not read from input: EOF");
}

}  // namespace
}  // namespace vexa::sdk::cirrane::terminal
