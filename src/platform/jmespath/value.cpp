#include "platform/jmespath/value.h"

#include <utility>
#include <vector>

#include "platform/jmespath/ast.h"
#include "platform/json/json.h"

namespace vexa::platform::jmespath::detail {
namespace {

// to_string() writes no more text than this.
constexpr std::size_t kMaxTextBytes = std::size_t{1} << 28;

[[noreturn]] void tooLargeForText() {
  Throw(JmesError::Kind::InvalidValue, "the value is too large to be written as text");
}

// One open array or object while writing text: the next element or member to write.
struct TextFrame {
  Value container;
  std::size_t next = 0;
};

// Writes a scalar, or opens a container and pushes its frame.
void openText(std::string& out, Value value, std::vector<TextFrame>& stack) {
  switch (value.kind()) {
    case json::Kind::kNull:
      out += "null";
      return;
    case json::Kind::kBool:
      out += value.AsBool() ? "true" : "false";
      return;
    case json::Kind::kInt:
    case json::Kind::kUint:
    case json::Kind::kDouble:
      // The language's numbers are doubles, whatever form the document kept.
      json::AppendDouble(out, NumberOf(value));
      return;
    case json::Kind::kString:
      // to_string() gives the JSON text the query language defines: only quotes, backslashes and
      // control characters are escaped. The output's extra escapes would change what queries
      // compare and return.
      json::AppendQuoted(out, value.AsString(), json::Escapes::kMinimal);
      return;
    case json::Kind::kArray:
      out += '[';
      stack.push_back({value});
      return;
    case json::Kind::kObject:
      out += '{';
      stack.push_back({value});
      return;
  }
}

}  // namespace

std::string_view TypeName(Type type) {
  switch (type) {
    case Type::Null:
      return "null";
    case Type::Boolean:
      return "boolean";
    case Type::Number:
      return "number";
    case Type::String:
      return "string";
    case Type::Array:
      return "array";
    case Type::Object:
      return "object";
    case Type::Expref:
      return "expref";
  }
  return "null";
}

Type QueryTypeOf(Value value) {
  switch (value.kind()) {
    case json::Kind::kNull:
      return Type::Null;
    case json::Kind::kBool:
      return Type::Boolean;
    case json::Kind::kInt:
    case json::Kind::kUint:
    case json::Kind::kDouble:
      return Type::Number;
    case json::Kind::kString:
      return Type::String;
    case json::Kind::kArray:
      return Type::Array;
    case json::Kind::kObject:
      return Type::Object;
  }
  return Type::Null;
}

Type Arg::type() const {
  return expref != nullptr ? Type::Expref : QueryTypeOf(value);
}

bool IsTruthy(Value value) {
  switch (value.kind()) {
    case json::Kind::kNull:
      return false;
    case json::Kind::kBool:
      return value.AsBool();
    case json::Kind::kInt:
    case json::Kind::kUint:
    case json::Kind::kDouble:
      return true;
    case json::Kind::kString:
    case json::Kind::kArray:
    case json::Kind::kObject:
      return value.Size() != 0;
  }
  return false;
}

// Iterative, so that comparing deeply nested documents cannot exhaust the stack.
bool DeepEqual(Value a, Value b) {
  // Filters compare scalars once per element: those need no work list.
  if (!a.IsArray() && !a.IsObject()) {
    Type type = QueryTypeOf(a);
    if (type != QueryTypeOf(b)) return false;
    switch (type) {
      case Type::Boolean:
        return a.AsBool() == b.AsBool();
      case Type::Number:
        return NumberOf(a) == NumberOf(b);
      case Type::String:
        return a.AsString() == b.AsString();
      default:
        return true;
    }
  }
  std::vector<std::pair<Value, Value>> pending{{a, b}};
  std::size_t compared = 0;
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    Type type = QueryTypeOf(x);
    if (type != QueryTypeOf(y)) return false;
    switch (type) {
      case Type::Null:
      case Type::Expref:
        continue;
      case Type::Boolean:
        if (x.AsBool() != y.AsBool()) return false;
        continue;
      case Type::Number:
        if (NumberOf(x) != NumberOf(y)) return false;
        continue;
      case Type::String:
        if (x.AsString() != y.AsString()) return false;
        continue;
      case Type::Array:
      case Type::Object:
        break;
    }
    if (x.Size() != y.Size()) return false;
    if (type == Type::Array) {
      // One list referred to twice (`[@, @]`) is equal without being walked.
      if (x.Elements().data() == y.Elements().data()) continue;
    } else if (x.Members().data() == y.Members().data()) {
      continue;
    }
    if (++compared > kMaxResultNodes) {
      Throw(JmesError::Kind::InvalidValue, "the values are too large to compare");
    }
    if (type == Type::Array) {
      std::span<const Value> xs = x.Elements();
      std::span<const Value> ys = y.Elements();
      for (std::size_t i = 0; i < xs.size(); ++i) pending.emplace_back(xs[i], ys[i]);
      continue;
    }
    // Both sides hold their members sorted by name, so equal objects line up pairwise.
    std::span<const json::Member> xs = x.Members();
    std::span<const json::Member> ys = y.Members();
    for (std::size_t i = 0; i < xs.size(); ++i) {
      if (xs[i].name() != ys[i].name()) return false;
      pending.emplace_back(xs[i].value(), ys[i].value());
    }
  }
  return true;
}

std::size_t CountResultNodes(Value value, std::size_t limit) {
  std::size_t count = 0;
  std::vector<Value> pending{value};
  while (!pending.empty() && count <= limit) {
    Value next = pending.back();
    pending.pop_back();
    ++count;
    if (next.IsArray()) {
      for (Value element : next.Elements()) pending.push_back(element);
    } else if (next.IsObject()) {
      for (const json::Member& member : next.Members()) pending.push_back(member.value());
    }
  }
  return count;
}

std::string ToJsonText(Value value) {
  if (CountResultNodes(value, kMaxResultNodes) > kMaxResultNodes) tooLargeForText();
  // Iterative, so that deeply nested documents cannot exhaust the stack.
  std::string out;
  std::vector<TextFrame> stack;
  openText(out, value, stack);
  while (!stack.empty()) {
    TextFrame& frame = stack.back();
    bool object = frame.container.IsObject();
    if (frame.next == frame.container.Size()) {
      out += object ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (frame.next > 0) out += ',';
    std::size_t at = frame.next++;
    Value item;
    if (object) {
      const json::Member& member = frame.container.Members()[at];
      json::AppendQuoted(out, member.key(), json::Escapes::kMinimal);
      out += ':';
      item = member.value();
    } else {
      item = frame.container.Elements()[at];
    }
    if (out.size() > kMaxTextBytes) tooLargeForText();
    openText(out, item, stack);  // may grow the stack: frame is not used after this
  }
  return out;
}

std::size_t CodePointCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace vexa::platform::jmespath::detail
