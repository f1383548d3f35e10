/*
 * Turns a document value into JSON text by walking it depth first and sending events to a
 * TextWriter. Write drives the walk: each open container waits on a stack with the index of its
 * next child, while scalars go straight to the writer. The other functions set up a writer over a
 * string and call it.
 */
#include <vector>

#include "platform/json/document.h"
#include "platform/json/text_writer.h"

namespace vexa::platform::json {
namespace {

void writeScalar(TextWriter& writer, Value value) {
  switch (value.kind()) {
    case Kind::kNull:
      writer.Null();
      return;
    case Kind::kBool:
      writer.Bool(value.AsBool());
      return;
    case Kind::kInt:
      writer.Int(value.AsInt());
      return;
    case Kind::kUint:
      writer.Uint(value.AsUint());
      return;
    case Kind::kDouble:
      writer.Double(value.AsDouble());
      return;
    case Kind::kString:
      writer.String(value.AsString());
      return;
    case Kind::kArray:
    case Kind::kObject:
      return;  // opened by the caller
  }
}

}  // namespace

void Write(TextWriter& writer, Value root) {
  // Containers being written sit on an explicit stack, so that the depth of the input never
  // turns into depth of the call stack.
  struct Open {
    Value container;
    std::size_t next;
  };
  std::vector<Open> open;
  // A scalar pushes nothing, so for a scalar root the loop below never runs.
  const auto start = [&](Value value) {
    if (value.IsArray()) {
      writer.BeginArray();
      open.push_back({value, 0});
    } else if (value.IsObject()) {
      writer.BeginObject();
      open.push_back({value, 0});
    } else {
      writeScalar(writer, value);
    }
  };
  start(root);
  while (!open.empty()) {
    Open& top = open.back();
    const Value container = top.container;
    // An empty container gets here at once (0 == 0) and is closed right after it was opened.
    if (top.next == container.Size()) {
      open.pop_back();
      if (container.IsArray()) {
        writer.EndArray();
      } else {
        writer.EndObject();
      }
      continue;
    }
    // Advance before starting the child: start may push and reallocate the stack, which leaves
    // `top` dangling; `container` is a copy for the same reason. In [7,[8]] the outer index is
    // already 2 when the inner array opens, so the outer one closes next.
    const std::size_t index = top.next++;
    if (container.IsArray()) {
      start(container.Elements()[index]);
      continue;
    }
    const Member& member = container.Members()[index];
    writer.Key(member.key());
    start(member.value());
  }
}

void AppendCompact(std::string& out, Value value) {
  TextWriter writer(out, {});
  Write(writer, value);
}

void AppendIndented(std::string& out, Value value, int indent, int level) {
  // A negative indent or level is taken as 0.
  TextWriter writer(out, {.indent = indent < 0 ? 0 : indent, .level = level < 0 ? 0 : level});
  Write(writer, value);
}

void AppendIndented(std::string& out, Value value, int indent, int level, const Spill& spill) {
  TextWriter writer(out, {.indent = indent < 0 ? 0 : indent, .level = level < 0 ? 0 : level, .spill = &spill});
  Write(writer, value);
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
