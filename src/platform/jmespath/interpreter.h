// Walks the syntax tree over a document.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/jmespath/ast.h"
#include "platform/jmespath/value.h"

namespace vexa::platform::jmespath::detail {

class Interpreter {
 public:
  // What the evaluation builds goes into `arena`.
  Interpreter(const Program& program, json::Arena& arena) : arena_(arena), literals_(program.literalCount) {}

  // Throws EngineError on a runtime error (wrong argument type, mixed sort keys...).
  Value Eval(const Node& node, Value current);
  // True once the evaluation has built a list or an object.
  bool Built() const { return built_ != 0; }

  // Lists, objects and strings in the arena; lists and objects count against kMaxBuiltValues.
  Value List(std::span<const Value> elements);
  // Sorts the members by name; of equal names the last one stays.
  Value Object(std::span<json::Member> members);
  Value String(std::string_view text) { return Value::String(arena_.CopyString(text)); }

 private:
  Value literal(const Node& node);
  Value index(const Node& node, Value current);
  Value slice(const Node& node, Value current);
  Value project(const Node& node, Value current);
  Value flatten(const Node& node, Value current);
  // The first operand whose truth is `truthy`, else the last (|| and &&).
  Value firstOperand(const Node& node, Value current, bool truthy);
  Value multiSelect(const Node& node, Value current);
  Value compare(const Node& node, Value current);
  Value call(const Node& node, Value current);
  void count(std::size_t values);

  json::Arena& arena_;
  // Each literal is copied into the arena on its first use, so that results never refer to
  // the expression, which may go before them.
  std::vector<std::optional<Value>> literals_;
  std::size_t built_ = 0;
};

}  // namespace vexa::platform::jmespath::detail
