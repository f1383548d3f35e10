// Builds a document from parse events (start/end of containers, names, scalars), keeping the
// pending elements of every open container on shared stacks so that each finished container
// is copied into the arena once, contiguously. No recursion: nesting depth costs heap, not stack.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/document.h"

namespace vexa::platform::json {

class DocumentBuilder {
 public:
  explicit DocumentBuilder(Arena& arena) : arena_(arena) {}

  void Add(Value value) {
    if (frames_.empty()) {
      root_ = value;
      return;
    }
    if (frames_.back().object) {
      members_.back().SetValue(value);
    } else {
      values_.push_back(value);
    }
  }
  void StartObject();
  // Takes the name into the table of names, unless the parser's share of it is full (see Full).
  void Key(std::string_view key);
  // A name whose number the caller has taken already.
  void Key(NameId name) { members_.emplace_back(name, Value()); }
  void EndObject();
  void StartArray();
  void EndArray();
  // A copy of a string value's text, kept by the document. A short text met lately is kept once:
  // answers repeat their short values (sources, versions, types) many times.
  std::string_view Keep(std::string_view text);
  // As EndObject and EndArray; but when what was added is `original` again, member for member
  // (the very same values, see Value::Identical), the result is `original` itself and nothing
  // is copied into the arena.
  void EndObjectLike(const Value& original);
  void EndArrayLike(const Value& original);

  // The members added so far to the object being built, which its end will sort: a caller that
  // knows their order may put them in it first.
  std::span<Member> PendingMembers() { return std::span<Member>(members_).subspan(frames_.back().start); }

  Value root() const { return root_; }
  // Whether a name found no room in the table; the document is then not whole.
  bool Full() const { return full_; }

 private:
  static constexpr std::size_t kCacheSize = 256;
  struct Frame {
    bool object;
    std::size_t start;
  };
  Arena& arena_;
  std::vector<Frame> frames_;
  std::vector<Value> values_;
  std::vector<Member> members_;
  Value root_;
  static constexpr std::size_t kSharedSize = 64;  // longest text that Keep shares
  static constexpr std::size_t kTextsSize = 1024;
  std::array<NameId, kCacheSize> cache_{};            // numbers of names met lately (0, the empty name, at first)
  std::array<std::string_view, kTextsSize> texts_{};  // short texts kept lately
  bool full_ = false;
};

// The refusal of a document whose names do not fit the table of names.
std::string TooManyNames();

// Sorts members by name in place and keeps the last of each run of equal names, as a parsed
// object does; returns how many are kept (at the front).
std::size_t SortMembers(std::span<Member> members);

// Parses with the reference parser (the one behind Parse in json.h): the exact errors and
// number rules, at a lower speed.
Result<Value> ParseWithReference(std::string_view text, Arena& arena);

}  // namespace vexa::platform::json
