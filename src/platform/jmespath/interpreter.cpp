#include "platform/jmespath/interpreter.h"

#include <cstdint>
#include <vector>

#include "platform/jmespath/functions.h"

namespace vexa::platform::jmespath::detail {

Value Interpreter::Eval(const Node& node, Value current) {
  switch (node.kind) {
    case NodeKind::Identity:
      return current;
    case NodeKind::Field:
      if (current.type() != Type::Object)
        return Value::Null();
      return Member(current, node.name);
    case NodeKind::Literal:
      return Value::Of(node.literal);
    case NodeKind::Index: {
      if (current.type() != Type::Array)
        return Value::Null();
      auto size = static_cast<std::int64_t>(ArraySize(current));
      std::int64_t index = node.index < 0 ? node.index + size : node.index;
      if (index < 0 || index >= size)
        return Value::Null();
      return ArrayAt(current, static_cast<std::size_t>(index));
    }
    case NodeKind::Slice:
      return Slice(node, current);
    case NodeKind::Subexpression:
      for (const auto& child : node.children) {
        current = Eval(*child, current);
        if (current.IsNull())
          break;
      }
      return current;
    case NodeKind::IndexExpression:
      for (const auto& child : node.children) current = Eval(*child, current);
      return current;
    case NodeKind::Projection: {
      Value base = Eval(*node.children[0], current);
      if (base.type() != Type::Array)
        return Value::Null();
      List& out = arena_.NewList();
      out.reserve(ArraySize(base));
      ForEachElement(base, [&](Value element) {
        Value result = Eval(*node.children[1], element);
        if (!result.IsNull())
          out.push_back(result);
      });
      return arena_.Seal(out);
    }
    case NodeKind::ValueProjection: {
      Value base = Eval(*node.children[0], current);
      if (base.type() != Type::Object)
        return Value::Null();
      List& out = arena_.NewList();
      ForEachMember(base, [&](const std::string&, Value member) {
        Value result = Eval(*node.children[1], member);
        if (!result.IsNull())
          out.push_back(result);
      });
      return arena_.Seal(out);
    }
    case NodeKind::FilterProjection: {
      Value base = Eval(*node.children[0], current);
      if (base.type() != Type::Array)
        return Value::Null();
      List& out = arena_.NewList();
      ForEachElement(base, [&](Value element) {
        if (!IsTruthy(Eval(*node.children[2], element)))
          return;
        Value result = Eval(*node.children[1], element);
        if (!result.IsNull())
          out.push_back(result);
      });
      return arena_.Seal(out);
    }
    case NodeKind::Flatten: {
      Value base = Eval(*node.children[0], current);
      if (base.type() != Type::Array)
        return Value::Null();
      List& out = arena_.NewList();
      ForEachElement(base, [&](Value element) {
        if (element.type() == Type::Array) {
          ForEachElement(element, [&](Value inner) { out.push_back(inner); });
        } else {
          out.push_back(element);
        }
      });
      return arena_.Seal(out);
    }
    case NodeKind::Comparator:
      return Compare(node, current);
    case NodeKind::Or: {  // the first truthy operand, else the last
      Value value = Value::Null();
      for (const auto& child : node.children) {
        value = Eval(*child, current);
        if (IsTruthy(value))
          break;
      }
      return value;
    }
    case NodeKind::And: {  // the first falsy operand, else the last
      Value value = Value::Null();
      for (const auto& child : node.children) {
        value = Eval(*child, current);
        if (!IsTruthy(value))
          break;
      }
      return value;
    }
    case NodeKind::Not:
      return Value::Bool(!IsTruthy(Eval(*node.children[0], current)));
    case NodeKind::MultiSelectList: {
      if (current.IsNull())
        return current;
      List& out = arena_.NewList();
      out.reserve(node.children.size());
      for (const auto& child : node.children) out.push_back(Eval(*child, current));
      return arena_.Seal(out);
    }
    case NodeKind::MultiSelectHash: {
      if (current.IsNull())
        return current;
      Object& out = arena_.NewObject();
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        out.insert_or_assign(node.keys[i], Eval(*node.children[i], current));
      }
      return arena_.Seal(out);
    }
    case NodeKind::Pipe: {  // each operand applies to the result of the one before
      Value value = current;
      for (const auto& child : node.children) value = Eval(*child, value);
      return value;
    }
    case NodeKind::Function:
      return Call(node, current);
    case NodeKind::ExpressionReference:
      return Value::Reference(*node.children[0]);
  }
  return Value::Null();
}

// Python's slice semantics; the numbers are clamped by the lexer, so nothing here overflows.
Value Interpreter::Slice(const Node& node, Value current) {
  if (current.type() != Type::Array)
    return Value::Null();
  auto size = static_cast<std::int64_t>(ArraySize(current));
  std::int64_t step = node.slice[2].value_or(1);
  auto bound = [&](const std::optional<std::int64_t>& given, std::int64_t fallback) {
    if (!given)
      return fallback;
    std::int64_t v = *given;
    if (v < 0) {
      v += size;
      if (v < 0)
        v = step < 0 ? -1 : 0;
    } else if (v >= size) {
      v = step < 0 ? size - 1 : size;
    }
    return v;
  };
  std::int64_t start = bound(node.slice[0], step < 0 ? size - 1 : 0);
  std::int64_t stop = bound(node.slice[1], step < 0 ? -1 : size);
  List& out = arena_.NewList();
  if (step > 0) {
    for (std::int64_t i = start; i < stop; i += step) {
      out.push_back(ArrayAt(current, static_cast<std::size_t>(i)));
    }
  } else {
    for (std::int64_t i = start; i > stop; i += step) {
      out.push_back(ArrayAt(current, static_cast<std::size_t>(i)));
    }
  }
  return arena_.Seal(out);
}

Value Interpreter::Compare(const Node& node, Value current) {
  Value left = Eval(*node.children[0], current);
  Value right = Eval(*node.children[1], current);
  switch (node.comparison) {
    case Comparison::Equal:
      return Value::Bool(Equal(left, right));
    case Comparison::NotEqual:
      return Value::Bool(!Equal(left, right));
    default:
      break;
  }
  // Ordering is defined for numbers only; anything else compares to null.
  if (left.type() != Type::Number || right.type() != Type::Number)
    return Value::Null();
  double a = left.number();
  double b = right.number();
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

Value Interpreter::Call(const Node& node, Value current) {
  std::vector<Value> args;
  args.reserve(node.children.size());
  for (const auto& child : node.children) args.push_back(Eval(*child, current));
  return CallFunction(*node.function, *this, args);
}

}  // namespace vexa::platform::jmespath::detail
