/*
 * Move assignment frees the target's old pages first, then empties the source, leaving one owner.
 */
#include "platform/os/pages.h"

namespace vexa::platform::os {

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

}  // namespace vexa::platform::os
