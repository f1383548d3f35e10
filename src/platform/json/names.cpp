// The process's table of member names. Reading a name by its number takes no lock: the numbers
// index blocks of names that, once published, never move or change. Taking a name in is
// serialised by a lock; parsers keep a small cache in front of it (see DocumentBuilder).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/json/document.h"
#include "platform/json/name_hash.h"

namespace vexa::platform::json {

// Block 0, entry 0 is "", the empty name.
constinit std::atomic<const std::string_view*> detail::gNameBlocks[kNameLimit >> detail::kNameBlockBits] = {};

namespace {

constexpr unsigned kBlockBits = detail::kNameBlockBits;
constexpr NameId kBlockSize = NameId{1} << kBlockBits;

// What only the one taking a name in touches, under the lock.
struct Table {
  std::mutex lock;
  NameId count = 1;  // 0 is the empty name, in no slot
  // Open addressing: (hash << 32 | number), 0 for a free slot.
  std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(1024);
  std::vector<std::unique_ptr<std::byte[]>> blocks;  // each room for kBlockSize names
  std::vector<std::unique_ptr<char[]>> texts;
  char* next = nullptr;
  std::size_t left = 0;

  std::string_view* entries(NameId block) { return reinterpret_cast<std::string_view*>(blocks[block].get()); }

  std::string_view keep(std::string_view name) {
    if (name.size() > left) {
      const std::size_t size = std::max<std::size_t>(name.size(), 64 * 1024);
      texts.push_back(std::make_unique_for_overwrite<char[]>(size));
      next = texts.back().get();
      left = size;
    }
    std::memcpy(next, name.data(), name.size());
    const std::string_view kept(next, name.size());
    next += name.size();
    left -= name.size();
    return kept;
  }

  void grow() {
    std::vector<std::uint64_t> bigger(slots.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (const std::uint64_t slot : slots) {
      if (slot == 0) continue;
      std::size_t at = static_cast<std::size_t>(slot >> 32) & mask;
      while (bigger[at] != 0) at = (at + 1) & mask;
      bigger[at] = slot;
    }
    slots = std::move(bigger);
  }

  std::optional<NameId> intern(std::string_view name, NameId limit) {
    const std::uint32_t hash = detail::TextHash(name);
    const std::size_t mask = slots.size() - 1;
    std::size_t at = hash & mask;
    for (; slots[at] != 0; at = (at + 1) & mask) {
      const auto id = static_cast<NameId>(slots[at]);
      if (static_cast<std::uint32_t>(slots[at] >> 32) == hash && NameText(id) == name) return id;
    }
    if (count >= limit) return std::nullopt;
    const NameId id = count++;
    const NameId block = id >> kBlockBits;
    if (block == blocks.size()) {
      // Raw storage: only the entries given out are made, and read, so the rest of the block is
      // never touched and costs no memory.
      blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockSize * sizeof(std::string_view)));
      if (block == 0) ::new (entries(0)) std::string_view();  // the empty name
    }
    ::new (entries(block) + (id & (kBlockSize - 1))) std::string_view(keep(name));
    // Published before the number is handed out: a reader that has the number finds its name.
    detail::gNameBlocks[block].store(entries(block), std::memory_order_release);
    slots[at] = std::uint64_t{hash} << 32 | id;
    if ((count - 1) * 2 > slots.size()) grow();
    return id;
  }
};

Table& table() {
  static Table* const instance = new Table();  // lives as long as the names it gave out
  return *instance;
}

}  // namespace

std::optional<NameId> InternName(std::string_view name, NameId limit) {
  if (name.empty()) return NameId{0};
  Table& names = table();
  const std::lock_guard<std::mutex> hold(names.lock);
  return names.intern(name, limit);
}

Member::Member(std::string_view key, Value value) : value_(value) {
  const std::optional<NameId> id = InternName(key);
  if (!id) {
    // Only an attempt to keep more than sixteen million names gets here.
    std::fputs("fatal: too many distinct member names\n", stderr);
    std::abort();
  }
  setName(*id);
}

}  // namespace vexa::platform::json
