// Errors as values: every fallible operation returns Result<T>.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace vexa {

// What went wrong, as far as the one place that reports failures needs to know: the banner
// text and the exit status are chosen by kind.
enum class ErrorKind {
  kGeneral,
  kUsage,          // the command line does not fit the command (flags, words, required flags)
  kConfiguration,  // no usable configuration or credentials
  kServiceAnswer,  // a call to a server failed: no answer, an error answer, one that did not decode
  kLocalInput,     // a flag value or a file named by one cannot be used
  kReported,       // the failure output is already written; only the exit status remains
  kStopped,        // the run stopped before the command: the host's configuration cannot be had
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kGeneral;

  Error() = default;
  explicit Error(std::string text, ErrorKind errorKind = ErrorKind::kGeneral)
      : message(std::move(text)), kind(errorKind) {}
  const std::string& Text() const { return message; }
};

template <class T>
using Result = std::expected<T, Error>;

// A failed Result<T> from a message.
inline std::unexpected<Error> Fail(std::string message, ErrorKind kind = ErrorKind::kGeneral) {
  return std::unexpected<Error>(Error(std::move(message), kind));
}

}  // namespace vexa
