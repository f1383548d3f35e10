#include "platform/jmespath/interpreter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/jmespath/functions.h"

namespace vexa::platform::jmespath::detail {

void Interpreter::count(std::size_t values) {
  built_ += values + 1;
  if (built_ > kMaxBuiltValues) {
    Throw(JmesError::Kind::InvalidValue,
          "the query result would hold more than " + std::to_string(kMaxBuiltValues) + " values");
  }
}

Value Interpreter::List(std::span<const Value> elements) {
  count(elements.size());
  return arena_.CopyArray(elements);
}

Value Interpreter::Object(std::span<json::Member> members) {
  count(members.size());
  // The members may live in scratch storage: the object needs its own copy in the arena.
  return arena_.CopyObject(members);
}

Value Interpreter::literal(const Node& node) {
  std::optional<Value>& copied = literals_[node.literalSlot];
  if (!copied) copied = json::DeepCopy(node.literal.get(), arena_);
  return *copied;
}

Value Interpreter::Eval(const Node& node, Value current) {
  switch (node.kind) {
    case NodeKind::Identity:
      return current;
    case NodeKind::Field:
      return MemberOf(current, node.name);
    case NodeKind::Literal:
      return literal(node);
    case NodeKind::Index:
      return index(node, current);
    case NodeKind::Slice:
      return slice(node, current);
    case NodeKind::Subexpression:
      for (const auto& child : node.children) {
        current = Eval(*child, current);
        if (current.IsNull()) break;
      }
      return current;
    case NodeKind::IndexExpression:
    case NodeKind::Pipe:  // each operand applies to the result of the one before
      for (const auto& child : node.children) current = Eval(*child, current);
      return current;
    case NodeKind::Projection:
    case NodeKind::ValueProjection:
    case NodeKind::FilterProjection:
      return project(node, current);
    case NodeKind::Flatten:
      return flatten(node, current);
    case NodeKind::Comparator:
      return compare(node, current);
    case NodeKind::Or:  // the first truthy operand, else the last
      return firstOperand(node, current, true);
    case NodeKind::And:  // the first falsy operand, else the last
      return firstOperand(node, current, false);
    case NodeKind::Not:
      return Value::Bool(!IsTruthy(Eval(*node.children[0], current)));
    case NodeKind::MultiSelectList:
    case NodeKind::MultiSelectHash:
      return multiSelect(node, current);
    case NodeKind::Function:
      return call(node, current);
    case NodeKind::ExpressionReference:
      // Only a function's argument can use a reference; anywhere else it stands for nothing.
      return Value::Null();
  }
  return Value::Null();
}

Value Interpreter::index(const Node& node, Value current) {
  if (!current.IsArray()) return Value::Null();
  auto size = static_cast<std::int64_t>(current.Size());
  std::int64_t index = node.index < 0 ? node.index + size : node.index;
  if (index < 0 || index >= size) return Value::Null();
  return current.Elements()[static_cast<std::size_t>(index)];
}

// The right-hand side over each element of an array (of the values of an object for a value
// projection; of the elements that pass the filter for a filter projection); null results drop.
Value Interpreter::project(const Node& node, Value current) {
  Value base = Eval(*node.children[0], current);
  std::vector<Value> out;
  auto add = [&](Value element) {
    if (node.kind == NodeKind::FilterProjection && !IsTruthy(Eval(*node.children[2], element))) return;
    Value result = Eval(*node.children[1], element);
    if (!result.IsNull()) out.push_back(result);
  };
  if (node.kind == NodeKind::ValueProjection) {
    if (!base.IsObject()) return Value::Null();
    out.reserve(base.Size());
    for (const json::Member& member : base.Members()) add(member.value());
    return List(out);
  }
  if (!base.IsArray()) return Value::Null();
  if (node.kind == NodeKind::Projection) out.reserve(base.Size());
  for (Value element : base.Elements()) add(element);
  return List(out);
}

Value Interpreter::flatten(const Node& node, Value current) {
  Value base = Eval(*node.children[0], current);
  if (!base.IsArray()) return Value::Null();
  std::vector<Value> out;
  out.reserve(base.Size());
  for (Value element : base.Elements()) {
    if (element.IsArray()) {
      std::span<const Value> inner = element.Elements();
      out.insert(out.end(), inner.begin(), inner.end());
    } else {
      out.push_back(element);
    }
  }
  return List(out);
}

Value Interpreter::firstOperand(const Node& node, Value current, bool truthy) {
  Value value = Value::Null();
  for (const auto& child : node.children) {
    value = Eval(*child, current);
    if (IsTruthy(value) == truthy) break;
  }
  return value;
}

Value Interpreter::multiSelect(const Node& node, Value current) {
  if (current.IsNull()) return current;
  if (node.kind == NodeKind::MultiSelectList) {
    std::vector<Value> out;
    out.reserve(node.children.size());
    for (const auto& child : node.children) out.push_back(Eval(*child, current));
    return List(out);
  }
  std::vector<json::Member> out;
  out.reserve(node.children.size());
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    // The member keeps its name in the table of names, not in the expression.
    out.push_back({node.keys[i], Eval(*node.children[i], current)});
  }
  return Object(out);
}

// Python's slice semantics; the numbers are clamped by the lexer, so nothing here overflows.
Value Interpreter::slice(const Node& node, Value current) {
  if (!current.IsArray()) return Value::Null();
  std::span<const Value> elements = current.Elements();
  auto size = static_cast<std::int64_t>(elements.size());
  std::int64_t step = node.slice[2].value_or(1);
  auto bound = [&](const std::optional<std::int64_t>& given, std::int64_t fallback) {
    if (!given) return fallback;
    std::int64_t v = *given;
    if (v < 0) {
      v += size;
      if (v < 0) v = step < 0 ? -1 : 0;
    } else if (v >= size) {
      v = step < 0 ? size - 1 : size;
    }
    return v;
  };
  std::int64_t start = bound(node.slice[0], step < 0 ? size - 1 : 0);
  std::int64_t stop = bound(node.slice[1], step < 0 ? -1 : size);
  std::vector<Value> out;
  if (step > 0) {
    for (std::int64_t i = start; i < stop; i += step) {
      out.push_back(elements[static_cast<std::size_t>(i)]);
    }
  } else {
    for (std::int64_t i = start; i > stop; i += step) {
      out.push_back(elements[static_cast<std::size_t>(i)]);
    }
  }
  return List(out);
}

Value Interpreter::compare(const Node& node, Value current) {
  Value left = Eval(*node.children[0], current);
  Value right = Eval(*node.children[1], current);
  switch (node.comparison) {
    case Comparison::Equal:
      return Value::Bool(DeepEqual(left, right));
    case Comparison::NotEqual:
      return Value::Bool(!DeepEqual(left, right));
    default:
      break;
  }
  // Ordering is defined for numbers only; anything else compares to null.
  if (!left.IsNumber() || !right.IsNumber()) return Value::Null();
  double a = NumberOf(left);
  double b = NumberOf(right);
  switch (node.comparison) {
    case Comparison::Less:
      return Value::Bool(a < b);
    case Comparison::LessEqual:
      return Value::Bool(a <= b);
    case Comparison::Greater:
      return Value::Bool(a > b);
    case Comparison::GreaterEqual:
      return Value::Bool(a >= b);
    case Comparison::Equal:
    case Comparison::NotEqual:
      break;
  }
  return Value::Null();
}

Value Interpreter::call(const Node& node, Value current) {
  std::vector<Arg> args;
  args.reserve(node.children.size());
  for (const auto& child : node.children) {
    if (child->kind == NodeKind::ExpressionReference) {
      args.push_back({Value::Null(), child->children[0].get()});
    } else {
      args.push_back({Eval(*child, current), nullptr});
    }
  }
  return CallFunction(*node.function, *this, args);
}

}  // namespace vexa::platform::jmespath::detail
