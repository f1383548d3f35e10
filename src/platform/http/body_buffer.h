// Collects an answer body as it arrives, within a limit, without copying it while it grows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/pages.h"

namespace vexa::platform::http {

// The bytes go first into a string sized from the announced length. What does not fit goes into
// blocks of pages, each a sixteenth of what came before it (1 MiB at least), which the system
// backs only where they are written: the memory taken stays close to the bytes received, and a
// body that passes the limit never held more than the limit. Take makes the one string that the
// caller needs, giving back each block as soon as it is copied.
class BodyBuffer {
 public:
  explicit BodyBuffer(std::size_t limit) : limit_(limit) {}

  // Sizes the string for a body of this length (up to the limit and a bound: a length is a
  // claim, not bytes received). Only before the first byte.
  void Expect(std::size_t announced);
  // False when the piece would take the body past the limit, or when the system has no memory
  // left for it (then OutOfMemory()).
  [[nodiscard]] bool Append(std::string_view piece);
  bool OutOfMemory() const { return outOfMemory_; }
  std::size_t Size() const { return size_; }
  // The whole body; the buffer is empty afterwards.
  std::string Take();

  // The most that Expect reserves at once (128 MiB).
  static constexpr std::size_t kMaxReserve = std::size_t{128} << 20;
  static constexpr std::size_t kMinBlock = std::size_t{1} << 20;

 private:
  struct Block {
    os::PageBlock pages;
    std::size_t used = 0;
  };

  std::size_t limit_;
  std::string head_;
  std::vector<Block> blocks_;
  std::size_t size_ = 0;
  bool outOfMemory_ = false;
};

}  // namespace vexa::platform::http
