// Errors as values: every fallible operation returns Result<T>.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace vexa {

struct Error {
  std::string message;

  Error() = default;
  explicit Error(std::string text) : message(std::move(text)) {}
  const std::string& Text() const { return message; }
};

template <class T>
using Result = std::expected<T, Error>;

// A failed Result<T> from a message.
inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}

}  // namespace vexa
