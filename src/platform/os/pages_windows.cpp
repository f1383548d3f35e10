#include <windows.h>

#include <cstdint>

#include "platform/os/pages.h"

namespace vexa::platform::os {

PageBlock::PageBlock(std::size_t bytes) {
  if (bytes == 0) return;
  // Committed memory is backed only once a page is first written.
  void* at = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (at == nullptr) return;
  data_ = static_cast<char*>(at);
  size_ = bytes;
}

void PageBlock::reset() {
  if (data_ != nullptr) ::VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  size_ = 0;
}

void ReleasePages(void* from, std::size_t bytes) {
  // MEM_RESET lets the system drop the pages instead of writing them out; what they hold
  // afterwards is undefined, which is what the caller allows.
  constexpr std::uintptr_t kPage = 4096;
  const auto start = (reinterpret_cast<std::uintptr_t>(from) + kPage - 1) / kPage * kPage;
  const auto end = (reinterpret_cast<std::uintptr_t>(from) + bytes) / kPage * kPage;
  if (end > start) ::VirtualAlloc(reinterpret_cast<void*>(start), end - start, MEM_RESET, PAGE_READWRITE);
}

}  // namespace vexa::platform::os
