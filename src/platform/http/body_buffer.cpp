/*
 * Fills the string while pieces fit in it whole, then switches to blocks for good, so string
 * followed by blocks is the order of arrival that Take relies on. size_ counts both parts and is
 * what the limit is measured against.
 */
#include "platform/http/body_buffer.h"

#include <algorithm>
#include <cstring>

namespace vexa::platform::http {

void BodyBuffer::Expect(std::size_t announced) {
  if (size_ != 0) return;
  head_.reserve(std::min({announced, limit_, kMaxReserve}));
}

bool BodyBuffer::Append(std::string_view piece) {
  // size_ never exceeds limit_, so the subtraction cannot wrap, whereas adding the piece's size to
  // size_ could.
  if (piece.size() > limit_ - size_) return false;
  // Once a block exists the string stays closed even if it has room, or later bytes would land
  // ahead of earlier ones.
  if (blocks_.empty() && piece.size() <= head_.capacity() - head_.size()) {
    head_.append(piece);
    size_ += piece.size();
    return true;
  }
  while (!piece.empty()) {
    if (blocks_.empty() || blocks_.back().used == blocks_.back().pages.Size()) {
      // A sixteenth of the body so far keeps the blocks few; the limit bounds the last one.
      const std::size_t wanted = std::min(std::max(kMinBlock, size_ / 16), std::max(limit_ - size_, piece.size()));
      os::PageBlock pages(wanted);
      // Earlier bytes of this piece may already be stored and counted in size_ when a block cannot
      // be had.
      if (pages.Empty()) {
        outOfMemory_ = true;
        return false;
      }
      blocks_.push_back(Block{std::move(pages), 0});
    }
    Block& block = blocks_.back();
    const std::size_t n = std::min(piece.size(), block.pages.Size() - block.used);
    std::memcpy(block.pages.Data() + block.used, piece.data(), n);
    block.used += n;
    size_ += n;
    piece.remove_prefix(n);
  }
  return true;
}

std::string BodyBuffer::Take() {
  std::string body;
  if (blocks_.empty()) {
    body = std::move(head_);
  } else {
    body.resize_and_overwrite(size_, [this](char* out, std::size_t n) {
      std::memcpy(out, head_.data(), head_.size());
      out += head_.size();
      head_ = std::string();
      for (Block& block : blocks_) {
        std::memcpy(out, block.pages.Data(), block.used);
        out += block.used;
        block.pages = os::PageBlock();
      }
      return n;
    });
  }
  head_ = std::string();
  blocks_.clear();
  size_ = 0;
  return body;
}

}  // namespace vexa::platform::http
