// The progress line of a large upload as a user sees it: on a console (a pseudo-terminal here) it
// appears on standard error and is wiped at the end; with standard error in a file nothing of it
// is written; standard output is the same either way.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "cli/service_fixture.h"

namespace vexa::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct ConsoleRun {
  std::string console;  // what reached the terminal: standard error
  int status = -1;
};

// Runs the plugin on a new pseudo-terminal with standard output into `outPath`, and standard
// error on the terminal or, when `errPath` is given, into that file.
ConsoleRun runOnConsole(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                        const std::string& cwd, const std::string& outPath, const std::string& errPath = {}) {
  ConsoleRun run;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    if (!errPath.empty()) {
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(127);
    }
    std::vector<std::string> words{VEXA_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> pairs;
    for (const auto& [name, value] : env) pairs.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& pair : pairs) envp.push_back(pair.data());
    envp.push_back(nullptr);
    execve(VEXA_BINARY, argv.data(), envp.data());
    _exit(127);
  }
  // Read until the child closes the terminal (EIO) or the time is up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.console.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  if (std::chrono::steady_clock::now() >= deadline) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ProgressCli : public StandinCli {};

TEST_F(ProgressCli, ShowsALargeUploadOnAConsoleOnlyAndLeavesStandardOutputAlone) {
  const std::size_t size = 24u << 20;  // over the size that shows progress at once
  cwd.Write("big.zip", std::string(size, 'z'));
  const std::vector<std::string> args = {"zantic", "cartridge-create", "--archive-file", "big.zip", "--output", "json"};
  const std::map<std::string, std::string> base = {{"PATH", "/usr/bin:/bin"},
                                                   {"HOME", home.Path()},
                                                   {"CUMULO_CONFIG_HOME", home.Path() + "/config"},
                                                   {"IAM_ENDPOINT", standin.IAMBase()}};

  // Standard error in a pipe: no progress, and the answer names the whole archive.
  const ProcessResult piped = Vexa(args);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_THAT(piped.out, HasSubstr("\"cartridge_" + std::to_string(size) + "\""));
  EXPECT_EQ(piped.err, "");

  struct Case {
    const char* name;
    std::map<std::string, std::string> extra;
    bool colours;
  } cases[] = {
      {"colours off by default (standard output is a file)", {}, false},
      {"colours on by setting", {{"CUMULO_COLOR", "true"}}, true},
  };
  for (const auto& c : cases) {
    auto env = base;
    env.insert(c.extra.begin(), c.extra.end());
    const std::string outPath = home.Path() + "/out.json";
    const ConsoleRun run = runOnConsole(args, env, cwd.Path(), outPath);
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.console;
    EXPECT_EQ(ReadFileText(outPath), piped.out) << c.name;
    const std::string verb = c.colours ? "\x1b[1mSending\x1b[0m" : "Sending";
    EXPECT_THAT(run.console, HasSubstr("\r" + verb + " ")) << c.name;
    EXPECT_THAT(run.console, HasSubstr(" of 24.0 MiB (")) << c.name;
    if (!c.colours) {
      EXPECT_THAT(run.console, Not(HasSubstr("\x1b"))) << c.name;
    }
    // The last thing written wipes the line: spaces, and back to the first column.
    ASSERT_TRUE(run.console.ends_with(" \r")) << c.name << ": " << run.console;
    const std::size_t lastLine = run.console.find_last_of('\r', run.console.size() - 2);
    ASSERT_NE(lastLine, std::string::npos) << c.name;
    EXPECT_EQ(run.console.find_first_not_of(' ', lastLine + 1), run.console.size() - 1) << c.name;
  }

  // Standard error in a file, standard input still on the terminal: nothing of the line.
  const std::string outPath = home.Path() + "/out.json", errPath = home.Path() + "/err.txt";
  const ConsoleRun filed = runOnConsole(args, base, cwd.Path(), outPath, errPath);
  ASSERT_EQ(filed.status, 0) << ReadFileText(errPath);
  EXPECT_EQ(ReadFileText(errPath), "");
  EXPECT_EQ(filed.console, "");
  EXPECT_EQ(ReadFileText(outPath), piped.out);
}

}  // namespace
}  // namespace vexa::testing
