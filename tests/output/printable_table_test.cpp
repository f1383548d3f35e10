/*
 * Pins the exact text PrintableTable writes, so a change in padding, colour or measured width
 * shows up as a string difference. A helper fills a new table, prints it once and returns the
 * text; tests that print twice, pass other width options or start from a TerminalUI build the
 * table themselves. Colour depends on a switch outside the table, which the fixture turns off
 * before each test and restores afterwards.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/table.h"
#include "sdk/cirrane/terminal/ui.h"

namespace vexa::sdk::cirrane::terminal {
namespace {

class PrintableTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ColorSwitch();
    SetColorSwitch(false);
  }
  void TearDown() override { SetColorSwitch(saved_); }

  std::string print(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
    std::ostringstream out;
    PrintableTable table(out, headers, platform::unicode::WidthOptions{});
    for (const auto& row : rows) table.Add(row);
    table.Print();
    return out.str();
  }

 private:
  bool saved_ = false;
};

TEST_F(PrintableTableTest, AlignsColumnsAndEndsEveryLineWithThreeBlanks) {
  struct Case {
    const char* name;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    // Columns are padded to their widest entry plus three blanks, but a row's last cell gets only
    // the three blanks. With blank headers over "name" and "x" the header line is therefore 4 + 3
    // + 0 + 3 = 10 blanks.
    std::string want;
  } cases[] = {
      {"widest entry sets each column",
       {"A", "BBBB"},
       {{"xx", "y"}, {"x", "zz"}},
       "A    BBBB   \n"
       "xx   y   \n"
       "x    zz   \n"},
      {"multi-line cell spans lines",
       {"H1", "H2"},
       {{"a\nbb", "c"}},
       "H1   H2   \n"
       "a    c   \n"
       "bb      \n"},
      {"header longer than every value", {"Name", "Value"}, {{"a", "b"}}, "Name   Value   \na      b   \n"},
      {"fullwidth characters take two columns",
       {"k", "v"},
       {{"\xEF\xBC\xA1\xEF\xBC\xA2", "1"}, {"abc", "2"}},
       "k      v   \n"
       "\xEF\xBC\xA1\xEF\xBC\xA2   1   \n"
       "abc    2   \n"},
      {"combining accent counts its base only",
       {"k", "v"},
       {{"e\xCC\x81", "1"}, {"ab", "2"}},
       "k    v   \n"
       "e\xCC\x81    1   \n"
       "ab   2   \n"},
      {"empty headers still print a header line", {"", ""}, {{"name", "x"}}, std::string(10, ' ') + "\nname   x   \n"},
      {"no rows prints the header line only", {"A", "B"}, {}, "A   B   \n"},
      {"row with fewer cells than headers", {"A", "B", "C"}, {{"x"}}, "A   B   C   \nx   \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(print(c.headers, c.rows), c.want) << c.name;
}

TEST_F(PrintableTableTest, ColouredHeaderAndFirstColumnStillLineUp) {
  SetColorSwitch(true);
  const std::string out = print({"A", "BBBB"}, {{"xx", "y"}});
  // Escapes take no width, and the padding follows the reset: "A" gets one blank to reach the
  // width of "xx", then the three between columns.
  EXPECT_EQ(out,
            "\x1b[1mA\x1b[0m    \x1b[1mBBBB\x1b[0m   \n"
            "\x1b[36;1mxx\x1b[0m   y   \n");
  EXPECT_EQ(StripEscapes(out), "A    BBBB   \nxx   y   \n");
}

TEST_F(PrintableTableTest, ContinuationLinesOfTheFirstCellAreColouredToo) {
  SetColorSwitch(true);
  // Each line of the cell opens and resets its own colour, so no colour runs across a line break.
  EXPECT_EQ(print({"H"}, {{"a\nb"}}), "\x1b[1mH\x1b[0m   \n\x1b[36;1ma\x1b[0m   \n\x1b[36;1mb\x1b[0m   \n");
}

TEST_F(PrintableTableTest, PrintsTheHeaderOnceAndKeepsWidthsAcrossPrints) {
  std::ostringstream out;
  PrintableTable table(out, {"A", "B"}, platform::unicode::WidthOptions{});
  table.Add({"long value", "1"});
  table.Print();
  table.Add({"x", "2"});
  table.Print();
  // The second Print writes only the new row. "long value" still sets the width to 10, so "x" is
  // followed by 9 + 3 blanks.
  EXPECT_EQ(out.str(), "A            B   \nlong value   1   \nx            2   \n");
}

TEST_F(PrintableTableTest, AmbiguousCharactersAreWideOnEastAsianConsoles) {
  std::ostringstream out;
  PrintableTable table(out, {"k", "v"}, platform::unicode::WidthOptions{true});
  table.Add({"\xC2\xB1", "1"});  // U+00B1
  table.Print();
  // The sign counts as two columns here, so "k" needs one blank of padding before the usual three.
  EXPECT_EQ(out.str(), "k    v   \n\xC2\xB1   1   \n");
}

TEST_F(PrintableTableTest, TerminalUiTablesWriteToTheOutputStream) {
  std::istringstream in;
  std::ostringstream out, err;
  TerminalUI ui(in, out, err);
  auto table = ui.Table({"A"});
  table->Add({"x"});
  EXPECT_EQ(out.str(), "");  // nothing before Print
  table->Print();
  EXPECT_EQ(out.str(), "A   \nx   \n");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace vexa::sdk::cirrane::terminal
