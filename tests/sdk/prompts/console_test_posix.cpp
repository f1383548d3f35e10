// Prompts on a real console: a pseudo-terminal is the standard input and output of a child
// process that asks, while the test types on the other side.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include "sdk/cirrane/terminal/ui.h"

namespace vexa::sdk::cirrane::terminal {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kWaitMs = 10000;  // upper bound of every wait below

// A child process whose controlling terminal is a fresh pseudo-terminal.
class ConsoleChild {
 public:
  // Runs `ask` in the child with the terminal as standard input, output and error; what it
  // returns reaches the test through a pipe.
  explicit ConsoleChild(const std::function<std::string()>& ask) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    int result[2];
    if (::pipe(result) != 0) throw std::runtime_error("pipe failed");
    // Read before the child starts: once it runs, it may switch echo off at any moment.
    echoAtStart_ = EchoOn();
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      ::close(result[0]);
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::dup2(slave_, STDIN_FILENO);
      ::dup2(slave_, STDOUT_FILENO);
      ::dup2(slave_, STDERR_FILENO);
      const std::string answer = ask();
      std::cout.flush();
      [[maybe_unused]] auto written = ::write(result[1], answer.data(), answer.size());
      ::_exit(0);
    }
    ::close(result[1]);
    result_ = result[0];
  }
  ~ConsoleChild() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
    ::close(result_);
  }

  bool EchoOn() const {
    termios mode{};
    ::tcgetattr(slave_, &mode);
    return (mode.c_lflag & ECHO) != 0;
  }

  // Collects what the child wrote on the terminal until `done` holds; false after the bound.
  bool ReadScreenUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, 20) > 0) {
        char buffer[256];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) screen_.append(buffer, static_cast<size_t>(n));
      }
    }
    return true;
  }

  void Type(const std::string& text) { ASSERT_EQ(::write(master_, text.data(), text.size()), ssize_t(text.size())); }
  void Signal(int signal) { ::kill(pid_, signal); }

  // Waits for the child to end; its exit status, or -1 when it did not end normally.
  int Wait() {
    pollfd fd{result_, POLLIN, 0};
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {  // until the child's end closes the pipe
      if (std::chrono::steady_clock::now() > deadline) return -1;
      if (::poll(&fd, 1, kWaitMs) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(result_, buffer, sizeof buffer);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
    }
    answer_ = answer;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    ReadScreenUntil([this] {  // the rest of the screen
      pollfd more{master_, POLLIN, 0};
      return ::poll(&more, 1, 0) <= 0;
    });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool EchoOnAtStart() const { return echoAtStart_; }
  const std::string& Screen() const { return screen_; }
  const std::string& Answer() const { return answer_; }

 private:
  int master_ = -1, slave_ = -1, result_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool echoAtStart_ = false;
  std::string screen_, answer_;
};

std::string askPassword() {
  TerminalUI ui(std::cin, std::cout, std::cerr);
  auto answer = ui.AskForPassword("Secret?");
  return answer ? "answer:" + *answer : "error:" + answer.error().Text();
}

TEST(ConsolePrompt, PasswordIsReadWithoutEchoAndEchoComesBack) {
  ConsoleChild child(askPassword);
  ASSERT_TRUE(child.EchoOnAtStart());
  ASSERT_TRUE(child.ReadScreenUntil([&] { return !child.EchoOn(); })) << "echo never went off";
  child.Type("pa ss \n");
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.Answer(), "answer:pa ss ") << "a password is not trimmed";
  EXPECT_THAT(child.Screen(), HasSubstr("Secret? > "));
  EXPECT_THAT(child.Screen(), Not(HasSubstr("pa ss")));
  EXPECT_TRUE(child.EchoOn());
}

TEST(ConsolePrompt, InterruptDuringPasswordRestoresEchoAndEndsWithStatusTwo) {
  struct Case {
    const char* name;
    std::function<void(ConsoleChild&)> interrupt;
  } cases[] = {
      {"interrupt key", [](ConsoleChild& c) { c.Type("\x03"); }},
      {"termination signal", [](ConsoleChild& c) { c.Signal(SIGTERM); }},
  };
  for (const auto& c : cases) {
    ConsoleChild child(askPassword);
    ASSERT_TRUE(child.ReadScreenUntil([&] { return !child.EchoOn(); })) << c.name;
    child.Type("half");
    c.interrupt(child);
    EXPECT_EQ(child.Wait(), 2) << c.name;
    EXPECT_EQ(child.Answer(), "") << c.name << ": the prompt never returned";
    EXPECT_TRUE(child.EchoOn()) << c.name;
  }
}

TEST(ConsolePrompt, TypedAnswerIsNotWrittenAgain) {
  ConsoleChild child([] {
    TerminalUI ui(std::cin, std::cout, std::cerr);
    auto answer = ui.Ask("Name?");
    return answer ? "answer:" + *answer : "error:" + answer.error().Text();
  });
  ASSERT_TRUE(child.ReadScreenUntil([&] { return child.Screen().find("Name? > ") != std::string::npos; }));
  child.Type("bob\n");
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.Answer(), "answer:bob");
  const std::string& screen = child.Screen();
  EXPECT_EQ(screen.find("bob"), screen.rfind("bob")) << "only the terminal's own echo: " << screen;
  EXPECT_THAT(screen, HasSubstr("bob"));
}

}  // namespace
}  // namespace vexa::sdk::cirrane::terminal
