/*
 * Writes go straight to the file descriptors, with no state or buffer between calls.
 */
#include "platform/os/console.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vexa::platform::os {
namespace {
int fdOf(Stream stream) {
  return stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
}
}  // namespace

void InitStandardStreams() {}

bool IsConsole(Stream stream) {
  return ::isatty(fdOf(stream)) == 1;
}

void WriteAll(Stream stream, std::string_view bytes) {
  const int fd = fdOf(stream);
  // write may take only part of the bytes, so the rest is sent again; an interrupted call is
  // repeated, and another error drops what is left.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// A write to a closed pipe then fails with EPIPE, which ends WriteAll, instead of the signal
// ending the process.
void IgnoreBrokenPipe() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace vexa::platform::os
