#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/os/pages.h"

namespace vexa::platform::os {

PageBlock::PageBlock(std::size_t bytes) {
  if (bytes == 0) return;
  void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (at == MAP_FAILED) return;
  data_ = static_cast<char*>(at);
  size_ = bytes;
}

void PageBlock::reset() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

void ReleasePages(void* from, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(from) + bytes) / page * page;
  if (end <= start) return;
  auto* at = reinterpret_cast<void*>(start);
  // Huge pages off first: the kernel's background collapsing would otherwise fill a partly
  // released 2 MiB range back up with zeros, and the memory given back here would return.
#ifdef MADV_NOHUGEPAGE
  (void)::madvise(at, end - start, MADV_NOHUGEPAGE);
#endif
  ::madvise(at, end - start, MADV_DONTNEED);
}

}  // namespace vexa::platform::os
