// The syntax tree that the parser builds and the interpreter walks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/jmespath/jmespath.h"
#include "platform/json/document.h"

namespace vexa::platform::jmespath::detail {

// Deeper trees are refused at compile time, so that parsing, evaluation and destruction, which
// all recurse over the tree, stay far from the stack limit on every platform.
inline constexpr int kMaxDepth = 256;

enum class NodeKind {
  Identity,          // @, and the implicit right side of a projection
  Field,             // name
  Literal,           // `json` or 'raw'
  Index,             // [n]
  Slice,             // [start:stop:step]
  Subexpression,     // children applied left to right, stopping at null
  IndexExpression,   // children applied left to right
  Projection,        // children[0] gives a list, children[1] applies to each element
  ValueProjection,   // children[0] gives an object, children[1] applies to each member value
  FilterProjection,  // as Projection, children[2] is the condition
  Flatten,           // children[0] flattened by one level
  Comparator,
  Or,
  And,
  Not,
  MultiSelectList,
  MultiSelectHash,  // keys[i] names children[i]
  Pipe,
  Function,
  ExpressionReference,  // &children[0]
};

enum class Comparison { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

struct Function;

struct Node {
  NodeKind kind = NodeKind::Identity;
  std::vector<std::unique_ptr<Node>> children;
  std::string name;                      // Field, Function
  json::OwnedValue literal;              // Literal
  std::int64_t index = 0;                // Index
  std::optional<std::int64_t> slice[3];  // Slice: start, stop, step
  Comparison comparison = Comparison::Equal;
  std::vector<std::string> keys;       // MultiSelectHash
  const Function* function = nullptr;  // Function
  int depth = 1;                       // height of the subtree
  std::size_t literalSlot = 0;         // Literal: its number in the program
};

struct Program {
  std::string text;
  std::unique_ptr<Node> root;
  std::size_t literalCount = 0;  // Literal nodes, numbered 0..literalCount-1
};

// Thrown inside the engine and turned into a JmesError at the public boundary.
struct EngineError {
  JmesError error;
};

[[noreturn]] inline void Throw(JmesError::Kind kind, std::string message) {
  throw EngineError{JmesError{kind, std::move(message), 0}};
}

}  // namespace vexa::platform::jmespath::detail
