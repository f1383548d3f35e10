// The Windows console's line input through its seam: modes, UTF-16 to UTF-8, the end of the
// input, and what an interrupt does during a read and outside one.
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/os/console_input.h"

namespace vexa::platform::os::console {
namespace {

using ::testing::ElementsAre;

constexpr std::uint32_t kRemembered = 0x01f7;  // what a console starts with: echo, line input, and more

struct Exited {
  int status;
};

// A console that hands out scripted reads and writes down what is done to it.
class FakeConsole final : public Calls {
 public:
  std::vector<std::u16string> reads;  // one per Read; exhausted: the input has ended
  bool failRead = false;
  bool interruptDuringRead = false;
  std::vector<std::string> events;

  bool GetMode(std::uint32_t& mode) override {
    mode = mode_;
    return true;
  }
  bool SetMode(std::uint32_t mode) override {
    mode_ = mode;
    events.push_back("mode " + std::to_string(mode));
    return true;
  }
  bool Read(char16_t* buffer, std::size_t room, std::size_t& got) override {
    if (interruptDuringRead) OnInterrupt(*this);
    if (failRead) return false;
    got = 0;
    if (next_ == reads.size()) return true;
    const std::u16string& chunk = reads[next_++];
    EXPECT_LE(chunk.size(), room);
    chunk.copy(buffer, chunk.size());
    got = chunk.size();
    return true;
  }
  void RestoreColors() override { events.push_back("colors"); }
  [[noreturn]] void Exit(int status) override { throw Exited{status}; }

 private:
  std::uint32_t mode_ = kRemembered;
  std::size_t next_ = 0;
};

std::string modeEvent(std::uint32_t mode) {
  return "mode " + std::to_string(mode);
}

TEST(ConsoleLine, ReadsTheLineAsUtf8AndPutsTheModeBack) {
  struct Case {
    const char* name;
    std::vector<std::u16string> reads;
    std::string expected;  // "EOF" for the end of the input
  };
  const std::vector<Case> cases = {
      {"one read", {u"secret\r\n"}, "secret"},
      {"a line over several reads", {u"sec", u"ret\r", u"\n"}, "secret"},
      {"blanks are kept", {u"  two words \r\n"}, "  two words "},
      {"outside ASCII", {u"Grüße, 咳\r\n"}, "Grüße, 咳"},
      {"a surrogate pair split between reads",
       {u"a\xD83D",
        u"\xDE00"
        u"b\r\n"},
       "a\xF0\x9F\x98\x80"
       "b"},
      {"a lone surrogate",
       {u"a\xDC00"
        u"b\r\n"},
       "a\xEF\xBF\xBD"
       "b"},
      {"an empty line", {u"\r\n"}, ""},
      {"Ctrl-Z alone ends the input", {u"\x1a\r\n"}, "EOF"},
      {"nothing at all", {}, "EOF"},
      {"a last line without its end", {u"last"}, "last"},
  };
  for (const bool echo : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (echo ? ", echoed" : ", hidden"));
      FakeConsole fake;
      fake.reads = c.reads;
      const auto line = ReadLine(fake, echo);
      if (c.expected == "EOF") {
        ASSERT_FALSE(line.has_value());
        EXPECT_EQ(line.error().Text(), kEndOfInput);
      } else {
        ASSERT_TRUE(line.has_value()) << line.error().Text();
        EXPECT_EQ(*line, c.expected);
      }
      const std::uint32_t reading =
          (kRemembered & ~kEchoInput) | kProcessedInput | kLineInput | (echo ? kEchoInput : 0);
      EXPECT_THAT(fake.events, ElementsAre(modeEvent(reading), modeEvent(kRemembered)));
    }
  }
}

TEST(ConsoleLine, AFailedReadIsAnErrorAndPutsTheModeBack) {
  FakeConsole fake;
  fake.failRead = true;
  const auto line = ReadLine(fake, false);
  ASSERT_FALSE(line.has_value());
  EXPECT_NE(line.error().Text(), kEndOfInput);
  EXPECT_EQ(fake.events.back(), modeEvent(kRemembered));
}

TEST(ConsoleLine, AnInterruptDuringAReadPutsEverythingBackAndEndsWithStatusTwo) {
  FakeConsole fake;
  fake.interruptDuringRead = true;
  try {
    (void)ReadLine(fake, false);
    ADD_FAILURE() << "the interrupt did not end the process";
  } catch (const Exited& exited) {
    EXPECT_EQ(exited.status, 2);
  }
  const std::uint32_t hidden = (kRemembered & ~kEchoInput) | kProcessedInput | kLineInput;
  EXPECT_THAT(fake.events, ElementsAre(modeEvent(hidden), modeEvent(kRemembered), "colors"));
}

TEST(ConsoleLine, AnInterruptOutsideAReadRestoresTheColoursAndLeavesTheRestToTheSystem) {
  FakeConsole fake;
  EXPECT_FALSE(OnInterrupt(fake));
  EXPECT_THAT(fake.events, ElementsAre("colors"));
  // Also after a read that ended: the read's mode is not put back a second time.
  fake.reads = {u"x\r\n"};
  ASSERT_TRUE(ReadLine(fake, true).has_value());
  fake.events.clear();
  EXPECT_FALSE(OnInterrupt(fake));
  EXPECT_THAT(fake.events, ElementsAre("colors"));
}

}  // namespace
}  // namespace vexa::platform::os::console
