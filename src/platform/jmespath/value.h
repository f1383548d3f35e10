// Values during evaluation are document values: nodes of the searched document, of the
// expression's literals, or lists, objects and strings that evaluation builds in the caller's
// arena from references to those nodes. Nothing of the document is copied.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/document.h"

namespace vexa::platform::jmespath::detail {

using Value = json::Value;
struct Node;

enum class Type { Null, Boolean, Number, String, Array, Object, Expref };

std::string_view TypeName(Type type);

// Functions also take expression references (&expr), which only exist as arguments.
struct Arg {
  Value value;
  const Node* expref = nullptr;

  Type type() const;
  const Node& node() const { return *expref; }
};

// Evaluation and writing refuse to go past these, so that expressions which multiply their
// input (`[@, @] | [@, @] | ...`) end in an error instead of exhausting memory or time.
// Values in the lists and objects that evaluation builds:
inline constexpr std::size_t kMaxBuiltValues = std::size_t{1} << 23;
// Nodes in a result, counting shared parts once per use (as writing it out would), about 30
// times the nodes of a 20 MB analysis result:
inline constexpr std::size_t kMaxResultNodes = std::size_t{1} << 25;

Type QueryTypeOf(Value value);
// Numbers of every stored kind take part in the language as doubles.
inline double NumberOf(Value value) {
  return value.AsDouble();
}

// The member's value, or null when the object has no such member (or is no object).
inline Value MemberOf(Value object, std::string_view key) {
  const Value* found = object.Find(key);
  return found == nullptr ? Value::Null() : *found;
}

bool IsTruthy(Value value);
// Deep equality; numbers compare by value whatever their stored form. Fails when the values
// are too large to compare (more than kMaxResultNodes pairs of nodes).
bool DeepEqual(Value a, Value b);
// Nodes that writing the value out visits, counted without recursion; stops once past `limit`.
std::size_t CountResultNodes(Value value, std::size_t limit);
// Compact JSON text as to_string() gives it; fails beyond kMaxResultNodes nodes.
std::string ToJsonText(Value value);
// Code points in a UTF-8 string.
std::size_t CodePointCount(std::string_view text);

}  // namespace vexa::platform::jmespath::detail
