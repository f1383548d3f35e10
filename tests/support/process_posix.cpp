/*
 * Starts child processes with fork, either replacing the copy with another program or running a
 * function in it. RunProcess serves the child's pipes from one poll loop until both outputs end or
 * the time limit passes, then reaps the child; RunVexa calls it with a default environment.
 * ChildProcess holds its pid until Wait or Kill has reaped the child.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/temp_dir.h"

namespace vexa::testing {
namespace {

// Sets the descriptor to -1, so a second call does nothing and the poll loop can tell which pipes
// are still open.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const ProcessOptions& options) {
  // Writing to a child that has ended must fail, not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  int inPipe[2], outPipe[2], errPipe[2];
  // The copies dup2 makes lose the close-on-exec flag while the originals keep it. Without the
  // flag the program would hold the write end of its own input and never see it end.
  if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 ||
      ::pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }

  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), options.args.begin(), options.args.end());
  // Pointers are taken only once each store is full, since growth would move the strings.
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (const auto& [k, v] : options.env) envStore.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Closed before fork so the child inherits no reader; the descriptor becomes -1 and the poll
  // loop skips it.
  if (options.stdoutReaderGone) closeFd(outPipe[0]);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A shell starts programs with the default signal actions, whatever this process ignores.
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(inPipe[0], STDIN_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    if (options.cwd && ::chdir(options.cwd->c_str()) != 0) _exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  int inFd = inPipe[1], outFd = outPipe[0], errFd = errPipe[0];

  ProcessResult result;
  size_t written = 0;
  if (options.input.empty()) closeFd(inFd);
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  // Ends when both outputs reach end of file, not when the child exits, so a grandchild holding a
  // pipe keeps it going up to the limit.
  while (outFd >= 0 || errFd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    int n = 0;
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    const int ready = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count()));
    // After EINTR the revents fields are still 0, so this pass does nothing and the time left is
    // computed again.
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        const ssize_t w = ::write(inFd, options.input.data() + written, options.input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // On a write error the rest of the input is dropped, but output is still collected.
        if (w < 0 || written == options.input.size()) closeFd(inFd);
        continue;
      }
      char buffer[65536];
      const ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
      if (r > 0) {
        (fds[i].fd == outFd ? result.out : result.err).append(buffer, static_cast<size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        closeFd(fds[i].fd == outFd ? outFd : errFd);
      }
    }
  }
  closeFd(inFd);
  closeFd(outFd);
  closeFd(errFd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

ChildProcess::ChildProcess(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Stays the exit status when the body throws.
    int status = 125;
    try {
      status = body();
    } catch (...) {
    }
    _exit(status);  // no exit handlers or test teardown of the parent's copy
  }
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0)
    Kill();
}

int ChildProcess::Wait() {
  if (pid_ <= 0)
    return -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // The system may reuse a reaped pid; forgetting it keeps Kill and the destructor from signalling
  // another process.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Kill() {
  if (pid_ <= 0)
    return;
  ::kill(pid_, SIGKILL);
  Wait();
}

ProcessResult RunVexa(std::vector<std::string> args, std::map<std::string, std::string> env,
                      std::optional<std::string> cwd, std::string input) {
  static TempDir home;  // one throw-away home per test process
  ProcessOptions options;
  options.args = std::move(args);
  options.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", home.Path()}};
  // Given variables replace the defaults, HOME included.
  for (auto& [k, v] : env) options.env[k] = v;
  options.cwd = std::move(cwd);
  options.input = std::move(input);
  return RunProcess(VEXA_BINARY, options);
}

}  // namespace vexa::testing
