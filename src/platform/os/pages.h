// Memory taken from the system in whole pages and given back to it when freed, so that a large
// buffer that is let go of really leaves the process (the C heap may keep what it frees).
#pragma once

#include <cstddef>

namespace vexa::platform::os {

// A block of `Size()` bytes, readable and writable, which the system backs with memory only
// where it is written. Move-only; freed when destroyed.
class PageBlock {
 public:
  PageBlock() = default;
  // Empty when the system refuses the request.
  explicit PageBlock(std::size_t bytes);
  PageBlock(PageBlock&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  PageBlock& operator=(PageBlock&& other) noexcept;
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;
  ~PageBlock() { reset(); }

  char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  bool Empty() const { return data_ == nullptr; }

 private:
  void reset();

  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Tells the system that the whole pages within [from, from + bytes) are no longer needed: it may
// take their memory back at once, and they read as zeros or as before afterwards. For memory that
// is about to be freed, once what it held has been copied elsewhere.
void ReleasePages(void* from, std::size_t bytes);

}  // namespace vexa::platform::os
