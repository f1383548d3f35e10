// The progress line of long transfers: when it appears, what it says, how often it is redrawn and
// that it is wiped at the end; driven by a clock of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/transfer_progress.h"

namespace vexa::sdk::cirrane::terminal {
namespace {

using platform::http::TransferProgress;
using std::chrono::milliseconds;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A progress line over a clock that the test moves, writing into a list.
struct Line {
  std::chrono::steady_clock::time_point at{};
  std::vector<std::string> written;
  TransferProgressLine line{[this](std::string_view text) { written.emplace_back(text); }, [this] { return at; }};

  void Report(milliseconds when, TransferProgress progress) {
    at = std::chrono::steady_clock::time_point{} + when;
    line.Update(progress);
  }
};

class TransferProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ColorSwitch();
    SetColorSwitch(false);
  }
  void TearDown() override { SetColorSwitch(saved_); }

 private:
  bool saved_ = false;
};

TEST_F(TransferProgressTest, AppearsOnlyForLargeOrSlowTransfers) {
  struct Case {
    const char* name;
    milliseconds when;
    TransferProgress progress;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"small and quick", milliseconds(900), {.sent = 1000, .sendTotal = 4000}, false},
      {"exactly the large size, quick", milliseconds(10), {.sent = 0, .sendTotal = 8 * kMiB}, false},
      {"known to be large from the start", milliseconds(0), {.sent = 0, .sendTotal = 8 * kMiB + 1}, true},
      {"large answer of unknown size", milliseconds(10), {.received = 9 * kMiB}, true},
      {"large announced answer", milliseconds(10), {.received = 10, .receiveTotal = 20 * kMiB}, true},
      {"small but slow", milliseconds(1000), {.sent = 10, .sendTotal = 100}, true},
      {"nothing moves yet, slow", milliseconds(1500), {}, true},
  };
  for (const auto& c : cases) {
    Line l;
    l.Report(milliseconds(0), {});  // the transfer starts
    l.Report(c.when, c.progress);
    EXPECT_EQ(!l.written.empty(), c.shown) << c.name;
    l.Report(c.when + milliseconds(1), {.done = true});
    // Shown or not, the end leaves nothing behind: spaces over the line and back to its start.
    if (c.shown) {
      ASSERT_EQ(l.written.size(), 2u) << c.name;
      EXPECT_EQ(l.written[1], "\r" + std::string(l.written[0].size() - 1, ' ') + "\r") << c.name;
    } else {
      EXPECT_TRUE(l.written.empty()) << c.name;
    }
  }
}

TEST_F(TransferProgressTest, SaysBytesRateAndPercentOfEachPhase) {
  struct Case {
    const char* name;
    TransferProgress progress;
    std::string text;
  };
  // Each transfer starts at 0 and is reported 2 s later.
  const std::vector<Case> cases = {
      {"sending, size known",
       {.sent = 60 * kMiB, .sendTotal = 200 * kMiB},
       "Sending 60.0 MiB of 200.0 MiB (30%), 30.0 MiB/s"},
      {"sending, size unknown", {.sent = 3 * kMiB}, "Sending 3.0 MiB, 1.5 MiB/s"},
      {"percent rounds down",
       {.sent = 200 * kMiB - 1, .sendTotal = 200 * kMiB},
       "Sending 200.0 MiB of 200.0 MiB (99%), 100.0 MiB/s"},
      {"all sent", {.sent = 5000, .sendTotal = 5000}, "Sent 4.9 KiB, waiting for the answer"},
      {"nothing yet", {}, "Waiting for the answer"},
      {"receiving, size known",
       {.sent = 10, .sendTotal = 10, .received = 2048, .receiveTotal = 4096},
       "Receiving 2.0 KiB of 4.0 KiB (50%), 1.0 KiB/s"},
      {"receiving, size unknown", {.received = 512}, "Receiving 512 B, 256 B/s"},
  };
  for (const auto& c : cases) {
    Line l;
    l.Report(milliseconds(0), {});
    l.Report(milliseconds(2000), c.progress);
    ASSERT_EQ(l.written.size(), 1u) << c.name;
    EXPECT_EQ(l.written[0], "\r" + c.text) << c.name;
  }
}

TEST_F(TransferProgressTest, RedrawsAtMostEveryFewHundredthsAndCoversALongerLine) {
  Line l;
  l.Report(milliseconds(0), {.sent = 0, .sendTotal = 100 * kMiB});
  ASSERT_EQ(l.written.size(), 1u);
  for (int ms = 10; ms < 150; ms += 10) l.Report(milliseconds(ms), {.sent = 1024u * ms, .sendTotal = 100 * kMiB});
  EXPECT_EQ(l.written.size(), 1u) << "redrawn too soon";
  l.Report(milliseconds(200), {.sent = 50 * kMiB, .sendTotal = 100 * kMiB});
  ASSERT_EQ(l.written.size(), 2u);
  EXPECT_EQ(l.written[1], "\rSending 50.0 MiB of 100.0 MiB (50%), 250.0 MiB/s");
  l.Report(milliseconds(400), {.sent = 100 * kMiB, .sendTotal = 100 * kMiB});
  ASSERT_EQ(l.written.size(), 3u);
  // The line is shorter than the one before it: spaces cover what is left of that one.
  const std::size_t longest = l.written[1].size();
  EXPECT_EQ(l.written[2], "\rSent 100.0 MiB, waiting for the answer" + std::string(longest - 39, ' '));
  l.Report(milliseconds(401), {.done = true});
  EXPECT_EQ(l.written.back(), "\r" + std::string(longest - 1, ' ') + "\r");
}

TEST_F(TransferProgressTest, StartsAfreshForTheNextTransfer) {
  Line l;
  l.Report(milliseconds(0), {});
  l.Report(milliseconds(1200), {.sent = 10, .sendTotal = 20});
  l.Report(milliseconds(1300), {.done = true});
  ASSERT_EQ(l.written.size(), 2u);
  // The next exchange is timed from its own start: quick and small, it shows nothing.
  l.Report(milliseconds(5000), {});
  l.Report(milliseconds(5500), {.sent = 10, .sendTotal = 20});
  l.Report(milliseconds(5600), {.done = true});
  EXPECT_EQ(l.written.size(), 2u);
}

TEST_F(TransferProgressTest, ColoursOnlyWhenColoursAreOn) {
  for (const bool colours : {false, true}) {
    SetColorSwitch(colours);
    Line l;
    l.Report(milliseconds(0), {.sent = 0, .sendTotal = 9 * kMiB});
    ASSERT_EQ(l.written.size(), 1u);
    EXPECT_EQ(l.written[0].find('\x1b') != std::string::npos, colours) << l.written[0];
    l.Report(milliseconds(1), {.done = true});
    // The wipe covers the columns the line took, not its escape sequences.
    EXPECT_EQ(l.written[1].size(), StripEscapes(l.written[0]).size() + 1);
  }
}

TEST(FormatByteCount, UsesTheLargestUnitBelow1024) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {kMiB - 1, "1.0 MiB"},
      {300 * kMiB, "300.0 MiB"},
      {std::uint64_t{5} << 30, "5.0 GiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatByteCount(bytes), text) << bytes;
}

}  // namespace
}  // namespace vexa::sdk::cirrane::terminal
