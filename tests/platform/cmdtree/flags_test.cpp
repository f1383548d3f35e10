/*
 * Feeds argument lists to the flag parser and compares the bound variables, the leftover
 * positional words or the exact error text. The accepting and rejecting tests are driven by
 * tables, and each case builds its own flag set together with the variables it writes to, so
 * nothing carries over between cases. Further tests check which flags count as set, how the
 * listing is laid out and which spellings a boolean takes.
 */
#include "platform/cmdtree/flags.h"

#include <gtest/gtest.h>

namespace vexa::platform::cmdtree {
namespace {

// The flags are bound to the addresses of the members beside them, so the object has to stay where
// it was built while its set is in use.
struct Bound {
  std::string output, query, id;
  bool verbose = false, dry = false;
  FlagSet set;
  Bound() {
    set.String(&output, "output", "", "table", "Output format.");
    set.String(&query, "jmes_query", "j", "", "Query.");
    set.String(&id, "id", "", "", "The id.");
    set.Bool(&verbose, "verbose", "v", false, "Talk.");
    set.Bool(&dry, "dry", "d", false, "Dry run.");
  }
};

// A case states every value, also for flags it does not touch, such as "table" for output, so that
// a write to the wrong flag shows.
struct ParseCase {
  std::vector<std::string> args;
  std::string output, query, id;
  bool verbose, dry;
  std::vector<std::string> positional;
};

class ParseFlagsAccepts : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFlagsAccepts, EveryFormOfAFlag) {
  const ParseCase& c = GetParam();
  Bound b;
  auto positional = ParseFlags(b.set, c.args);
  // Stops the test on a parse error, because *positional below may be read only when there is a
  // value.
  ASSERT_TRUE(positional.has_value()) << positional.error().message;
  EXPECT_EQ(b.output, c.output);
  EXPECT_EQ(b.query, c.query);
  EXPECT_EQ(b.id, c.id);
  EXPECT_EQ(b.verbose, c.verbose);
  EXPECT_EQ(b.dry, c.dry);
  EXPECT_EQ(*positional, c.positional);
}

// In "-vj x" the boolean v takes no value, so j is read from the same word and, with nothing left
// there, takes "x". In "-ja.b" the rest of the word is the value, and "-j=a.b" drops the equals
// sign. "--output=" sets an empty text in place of "table". A lone "-" is positional, while the
// first "--" is dropped and turns everything after it into positional words.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseFlagsAccepts,
    ::testing::Values(ParseCase{{}, "table", "", "", false, false, {}},
                      ParseCase{{"--output", "json"}, "json", "", "", false, false, {}},
                      ParseCase{{"--output=yaml"}, "yaml", "", "", false, false, {}},
                      ParseCase{{"--output="}, "", "", "", false, false, {}},
                      ParseCase{{"-j", "a.b"}, "table", "a.b", "", false, false, {}},
                      ParseCase{{"-ja.b"}, "table", "a.b", "", false, false, {}},
                      ParseCase{{"-j=a.b"}, "table", "a.b", "", false, false, {}},
                      ParseCase{{"--verbose"}, "table", "", "", true, false, {}},
                      ParseCase{{"--verbose=false"}, "table", "", "", false, false, {}},
                      ParseCase{{"--verbose=T", "--dry=1"}, "table", "", "", true, true, {}},
                      ParseCase{{"-vd"}, "table", "", "", true, true, {}},
                      ParseCase{{"-vj", "x"}, "table", "x", "", true, false, {}},
                      // A text flag takes the next word even when it looks like a flag.
                      ParseCase{{"--id", "--verbose"}, "table", "", "--verbose", false, false, {}},
                      ParseCase{{"a", "--id", "7", "b"}, "table", "", "7", false, false, {"a", "b"}},
                      ParseCase{
                          {"-", "--", "--verbose", "-j"}, "table", "", "", false, false, {"-", "--verbose", "-j"}},
                      // The last value given wins.
                      ParseCase{{"--id", "1", "--id=2"}, "table", "", "2", false, false, {}}));

struct ErrorCase {
  std::vector<std::string> args;
  std::string message;
};

class ParseFlagsRejects : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseFlagsRejects, WithTheParsersMessage) {
  Bound b;
  auto positional = ParseFlags(b.set, GetParam().args);
  ASSERT_FALSE(positional.has_value());
  EXPECT_EQ(positional.error().message, GetParam().message);
}

// An unknown long flag is named without its value, so "--nope=1" reads like "--nope". In "-vx" the
// v is accepted and x refused, and the message quotes the whole group. A text flag as the last
// word has nothing to take. A bad boolean names the flag in both its forms.
INSTANTIATE_TEST_SUITE_P(
    Errors, ParseFlagsRejects,
    ::testing::Values(ErrorCase{{"--nope"}, "unknown flag: --nope"}, ErrorCase{{"--nope=1"}, "unknown flag: --nope"},
                      ErrorCase{{"-x"}, "unknown shorthand flag: 'x' in -x"},
                      ErrorCase{{"-vx"}, "unknown shorthand flag: 'x' in -vx"},
                      ErrorCase{{"--id"}, "flag needs an argument: --id"},
                      ErrorCase{{"-j"}, "flag needs an argument: 'j' in -j"},
                      ErrorCase{{"---id"}, "bad flag syntax: ---id"},
                      ErrorCase{{"--verbose=maybe"},
                                "invalid argument \"maybe\" for \"-v, --verbose\" flag: strconv.ParseBool: parsing "
                                "\"maybe\": invalid syntax"}));

// Being given counts, not differing from the default: --id "" and --verbose=false leave the
// defaults in place and are still visited, while jmes_query and dry are not.
TEST(FlagSet, VisitsOnlyTheFlagsThatWereSetInOrderOfNames) {
  Bound b;
  ASSERT_TRUE(ParseFlags(b.set, {"--verbose=false", "--output", "json", "--id", ""}).has_value());
  std::vector<std::string> seen;
  b.set.Visit([&](Flag& f) { seen.push_back(f.Name() + "=" + f.Value()); });
  EXPECT_EQ(seen, (std::vector<std::string>{"id=", "output=json", "verbose=false"}));
}

// Rows are sorted by name, so jmes_query precedes output although it was added later. A flag
// without a shorthand is indented by six columns to line up with "  -j, ", and the help texts
// start three spaces after the longest row. Booleans show no type word, and jmes_query shows no
// default because its default is empty.
TEST(FlagSet, ListingAlignsHelpTextsAndShowsNonZeroDefaults) {
  std::string help, query, output;
  bool all = true;
  FlagSet set;
  set.Bool(&all, "all", "", true, "Everything.");
  set.String(&output, "output", "", "table", "Choose an output format.");
  set.String(&query, "jmes_query", "j", "", "Provide a query.");
  bool hidden = false;
  set.Bool(&hidden, "secret", "", false, "Never listed.").SetHidden(true);
  EXPECT_EQ(set.FlagUsages(),
            "      --all                 Everything. (default true)\n"
            "  -j, --jmes_query string   Provide a query.\n"
            "      --output string       Choose an output format. (default \"table\")\n");
}

// Comparing with true or false checks both that there is a result and which one it is; a plain
// truth test would only show the first. Mixed case such as "tRUE" is refused.
TEST(ParseBool, AcceptsExactlyTheUsualSpellings) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) EXPECT_EQ(ParseBool(t), true) << t;
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) EXPECT_EQ(ParseBool(f), false) << f;
  for (const char* bad : {"", "yes", "tRUE", "2"}) EXPECT_FALSE(ParseBool(bad).has_value()) << bad;
}

}  // namespace
}  // namespace vexa::platform::cmdtree
