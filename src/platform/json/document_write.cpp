#include <charconv>
#include <vector>

#include "platform/json/document.h"
#include "platform/json/json.h"

namespace vexa::platform::json {
namespace {

template <class Int>
void appendInteger(std::string& out, Int value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void appendScalar(std::string& out, Value value) {
  switch (value.kind()) {
    case Kind::kNull:
      out += "null";
      return;
    case Kind::kBool:
      out += value.AsBool() ? "true" : "false";
      return;
    case Kind::kInt:
      appendInteger(out, value.AsInt());
      return;
    case Kind::kUint:
      appendInteger(out, value.AsUint());
      return;
    case Kind::kDouble:
      AppendDouble(out, value.AsDouble());
      return;
    case Kind::kString:
      AppendQuoted(out, value.AsString());
      return;
    case Kind::kArray:
    case Kind::kObject:
      return;  // written by the caller
  }
}

void newline(std::string& out, int indent, std::size_t level) {
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * level, ' ');
}

// One walk for both layouts. Containers being written sit on an explicit stack, so that the
// depth of the input never turns into depth of the call stack.
template <bool kIndented>
void appendValue(std::string& out, Value root, int indent, int level, const Spill* spill = nullptr) {
  struct Open {
    Value container;
    std::size_t next;
  };
  std::vector<Open> open;
  const auto start = [&](Value v) {
    if (v.IsArray() || v.IsObject()) {
      if (v.Size() == 0) {
        out += v.IsArray() ? "[]" : "{}";
        return;
      }
      out += v.IsArray() ? '[' : '{';
      open.push_back({v, 0});
      return;
    }
    appendScalar(out, v);
  };
  start(root);
  const auto base = static_cast<std::size_t>(level < 0 ? 0 : level);
  while (!open.empty()) {
    Open& top = open.back();
    const Value container = top.container;
    if (top.next == container.Size()) {
      open.pop_back();
      if constexpr (kIndented) newline(out, indent, base + open.size());
      out += container.IsArray() ? ']' : '}';
      continue;
    }
    const std::size_t index = top.next++;
    if (index > 0) {
      out += ',';
      if (spill != nullptr) (*spill)(out);
    }
    if constexpr (kIndented) newline(out, indent, base + open.size());
    if (container.IsArray()) {
      start(container.Elements()[index]);
      continue;
    }
    const Member& member = container.Members()[index];
    AppendQuoted(out, member.key());
    if constexpr (kIndented) {
      out += ": ";
    } else {
      out += ':';
    }
    start(member.value());
  }
}

}  // namespace

void AppendCompact(std::string& out, Value value) {
  appendValue<false>(out, value, 0, 0);
}

void AppendIndented(std::string& out, Value value, int indent, int level) {
  appendValue<true>(out, value, indent < 0 ? 0 : indent, level);
}

void AppendIndented(std::string& out, Value value, int indent, int level, const Spill& spill) {
  appendValue<true>(out, value, indent < 0 ? 0 : indent, level, &spill);
}

std::string WriteCompact(Value value) {
  std::string out;
  AppendCompact(out, value);
  return out;
}

std::string WriteIndented(Value value, int indent) {
  std::string out;
  AppendIndented(out, value, indent, 0);
  return out;
}

}  // namespace vexa::platform::json
