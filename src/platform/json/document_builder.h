// Builds a document from parse events (start/end of containers, names, scalars), keeping the
// pending elements of every open container on shared stacks so that each finished container
// is copied into the arena once, contiguously. No recursion: nesting depth costs heap, not stack.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/json/document.h"

namespace vexa::platform::json {

class DocumentBuilder {
 public:
  explicit DocumentBuilder(Arena& arena) : arena_(arena) {}

  void Add(Value value);
  void StartObject();
  // `stableKey` must outlive the document (the text or the arena).
  void Key(std::string_view stableKey);
  void EndObject();
  void StartArray();
  void EndArray();

  Value root() const { return root_; }

 private:
  struct Frame {
    bool object;
    std::size_t start;
  };
  Arena& arena_;
  std::vector<Frame> frames_;
  std::vector<Value> values_;
  std::vector<Member> members_;
  Value root_;
};

// Parses with the reference parser (the one behind Parse in json.h): the exact errors and
// number rules, at a lower speed.
Result<Value> ParseWithReference(std::string_view text, Arena& arena);

}  // namespace vexa::platform::json
