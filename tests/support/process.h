// Runs a program as a child process with chosen arguments, environment, working directory and
// standard input, and collects what it wrote and how it ended.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa::testing {

struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1;        // exit status; -1 when the child was ended by a signal
  bool timedOut = false;  // killed because it ran past the time limit
};

struct ProcessOptions {
  std::vector<std::string> args;            // after the program name
  std::map<std::string, std::string> env;   // the child's whole environment
  std::optional<std::string> cwd;
  std::string input;                        // written to standard input, which is then closed
  std::chrono::milliseconds timeout{20000};
  // Standard output is a pipe whose reader is gone before the child starts, as in
  // "program | true" once true has ended.
  bool stdoutReaderGone = false;
};

ProcessResult RunProcess(const std::string& program, const ProcessOptions& options);

// The built plugin binary, run with a clean environment holding PATH, HOME set to a fresh
// directory unless given, and the extra variables.
ProcessResult RunVexa(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                      std::optional<std::string> cwd = std::nullopt, std::string input = {});

// A copy of the test process that runs `body` and ends with the status it returns, for tests
// that need several writers in separate processes or a writer to kill at any point.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body);
  ~ChildProcess();  // kills the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for the child to end: its exit status, -1 when a signal ended it.
  int Wait();
  // Ends the child with SIGKILL wherever it is and reaps it.
  void Kill();

 private:
  int pid_ = -1;
};

}  // namespace vexa::testing
