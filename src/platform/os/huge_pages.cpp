// Large blocks ask for huge pages.
//
// A large answer is held in a few big blocks (the body, the parser's index, the document's
// arena, the lists of decoded models). Touching such a block page by page costs one page fault
// per 4 KiB, which on a virtual machine is most of the run; with transparent huge pages a fault
// maps 2 MiB at once. The kernel gives them only to memory marked for them, so the program's
// allocation function marks every large block. Everything else is the standard behaviour: the
// blocks come from malloc and go back through free. (Not under the address sanitizer, which
// brings its own allocation functions.)
#if defined(__SANITIZE_ADDRESS__)
#define VEXA_OWN_ALLOCATION 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXA_OWN_ALLOCATION 0
#endif
#endif
#if !defined(VEXA_OWN_ALLOCATION) && defined(__linux__)
#define VEXA_OWN_ALLOCATION 1
#endif

#if defined(VEXA_OWN_ALLOCATION) && VEXA_OWN_ALLOCATION

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a block spans too few huge pages to be worth a system call.
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

void markForHugePages(void* block, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last <= first) return;
  // Only advice: where it is refused, the block simply stays on small pages.
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* block = std::malloc(size)) {
      if (size >= kLargeBlock) markForHugePages(block, size);
      return block;
    }
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}

void* operator new[](std::size_t size) {
  return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete[](void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}

#endif
