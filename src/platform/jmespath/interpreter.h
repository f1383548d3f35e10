// Walks the syntax tree over a document.
#pragma once

#include "platform/jmespath/ast.h"
#include "platform/jmespath/value.h"

namespace vexa::platform::jmespath::detail {

class Interpreter {
 public:
  explicit Interpreter(Arena& arena) : arena_(arena) {}

  // Throws EngineError on a runtime error (wrong argument type, mixed sort keys...).
  Value Eval(const Node& node, Value current);
  Arena& arena() { return arena_; }

 private:
  Value Slice(const Node& node, Value current);
  Value Compare(const Node& node, Value current);
  Value Call(const Node& node, Value current);

  Arena& arena_;
};

}  // namespace vexa::platform::jmespath::detail
