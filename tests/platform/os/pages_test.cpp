// Whole-page memory: blocks that leave the process when freed, and pages given back early.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/os/pages.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#endif

namespace vexa::platform::os {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

char patternAt(std::size_t i) {
  return static_cast<char>('a' + i % 23);
}

void fill(char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) data[i] = patternAt(i);
}

#ifdef __linux__
std::size_t pageSize() {
  return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// How many of the pages of [from, from + bytes) are in memory; both ends page-aligned.
std::size_t residentPages(const char* from, std::size_t bytes) {
  std::string map(bytes / pageSize(), '\0');
  auto* at = const_cast<char*>(from);
  EXPECT_EQ(::mincore(at, bytes, reinterpret_cast<unsigned char*>(map.data())), 0);
  std::size_t resident = 0;
  for (char c : map) resident += static_cast<std::size_t>(c & 1);
  return resident;
}

// The "THPeligible" line of the mapping that holds `address`, or -1 when there is none.
int hugePageEligible(const void* address) {
  const auto wanted = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= wanted && wanted < end;
      continue;
    }
    if (inside && line.rfind("THPeligible:", 0) == 0) return std::stoi(line.substr(12));
  }
  return -1;
}

// Whether the system hands out huge pages to memory that asks for them.
bool hugePagesOn() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text;
  std::getline(setting, text);
  return text.find("[always]") != std::string::npos || text.find("[madvise]") != std::string::npos;
}
#endif

TEST(PageBlock, IsWritableAndMovesOwnership) {
  PageBlock block(3 * kMiB);
  ASSERT_FALSE(block.Empty());
  EXPECT_EQ(block.Size(), 3 * kMiB);
  fill(block.Data(), block.Size());

  PageBlock moved(std::move(block));
  EXPECT_TRUE(block.Empty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(block.Size(), 0U);
  ASSERT_EQ(moved.Size(), 3 * kMiB);
  EXPECT_EQ(moved.Data()[3 * kMiB - 1], patternAt(3 * kMiB - 1));

  EXPECT_TRUE(PageBlock(0).Empty());
}

// Only the whole pages inside the range go; the bytes around them, in the same pages as the
// range's ends, stay as they were.
TEST(ReleasePages, GivesBackOnlyTheWholePagesInside) {
  constexpr std::size_t kSize = 8 * kMiB;
  PageBlock block(kSize);
  ASSERT_FALSE(block.Empty());
  char* data = block.Data();
  fill(data, kSize);

  // Neither end on a page boundary.
  const std::size_t from = kMiB + 100;
  const std::size_t bytes = 5 * kMiB;
  ReleasePages(data + from, bytes);

#ifdef __linux__
  // Before any byte is read again: reading a given-back page maps it anew.
  const std::size_t first = (from + pageSize() - 1) / pageSize() * pageSize();
  const std::size_t last = (from + bytes) / pageSize() * pageSize();
  EXPECT_EQ(residentPages(data + first, last - first), 0U);
  EXPECT_EQ(residentPages(data + first - pageSize(), pageSize()), 1U);
  EXPECT_EQ(residentPages(data + last, pageSize()), 1U);
#endif
  for (std::size_t i = 0; i < from; ++i) ASSERT_EQ(data[i], patternAt(i)) << "byte " << i;
  for (std::size_t i = from + bytes; i < kSize; ++i) ASSERT_EQ(data[i], patternAt(i)) << "byte " << i;
  // Inside, the bytes read as zeros or as before: never anything else.
  for (std::size_t i = from; i < from + bytes; ++i) {
    ASSERT_TRUE(data[i] == 0 || data[i] == patternAt(i)) << "byte " << i;
  }
}

#ifdef __linux__
// Memory marked for huge pages (as the program's large blocks are) that has been given back must
// not be filled again by the kernel's background merging of pages into huge pages, which would
// map whole 2 MiB pages of zeros over a partly released range.
TEST(ReleasePages, ReleasedRangeIsNoLongerMergedIntoHugePages) {
  if (!hugePagesOn()) GTEST_SKIP() << "the system gives no huge pages";
  constexpr std::size_t kSize = 8 * kMiB;
  PageBlock block(kSize);
  ASSERT_FALSE(block.Empty());
  ASSERT_EQ(::madvise(block.Data(), kSize, MADV_HUGEPAGE), 0);
  fill(block.Data(), kSize);
  ASSERT_EQ(hugePageEligible(block.Data() + 3 * kMiB), 1);

  ReleasePages(block.Data() + kMiB + 100, 5 * kMiB);

  EXPECT_EQ(hugePageEligible(block.Data() + 3 * kMiB), 0);
  // What was not given back may still be.
  EXPECT_EQ(hugePageEligible(block.Data() + 7 * kMiB), 1);
}
#endif

}  // namespace
}  // namespace vexa::platform::os
