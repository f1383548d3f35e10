// Values during evaluation: a node of the document or of a literal, or a list or object built
// by the expression whose elements again point into the document. Nothing of the document is
// copied until the final result is handed out.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vexa::platform::jmespath::detail {

using Json = nlohmann::json;
struct Node;
struct Value;
using List = std::vector<Value>;
// Same key order as nlohmann's objects, so keys() and values() agree for both forms.
using Object = std::map<std::string, Value, std::less<>>;

enum class Type { Null, Boolean, Number, String, Array, Object, Expref };

std::string_view TypeName(Type type);

struct Value {
  enum class Tag : unsigned char { Json, List, Object, Expref };

  static Value Of(const Json& json) { return Value(Tag::Json, &json); }
  static Value Of(const List& list) { return Value(Tag::List, &list); }
  static Value Of(const Object& object) { return Value(Tag::Object, &object); }
  static Value Reference(const Node& node) { return Value(Tag::Expref, &node); }
  static Value Null();
  static Value Bool(bool value);

  Tag tag() const { return tag_; }
  bool SameAs(Value other) const { return tag_ == other.tag_ && ptr_ == other.ptr_; }
  const Json& json() const { return *static_cast<const Json*>(ptr_); }
  const List& list() const { return *static_cast<const List*>(ptr_); }
  const Object& object() const { return *static_cast<const Object*>(ptr_); }
  const Node& node() const { return *static_cast<const Node*>(ptr_); }

  Type type() const;
  bool IsNull() const { return type() == Type::Null; }
  // Only for the matching type.
  double number() const { return json().get<double>(); }
  const std::string& string() const { return json().get_ref<const std::string&>(); }
  bool boolean() const { return json().get<bool>(); }

 private:
  Value(Tag tag, const void* ptr) : tag_(tag), ptr_(ptr) {}
  Tag tag_;
  const void* ptr_;
};

// Evaluation and copying refuse to go past these, so that expressions which multiply their
// input (`[@, @] | [@, @] | ...`) end in an error instead of exhausting memory or time.
// Values in the lists and objects that evaluation builds (16 bytes each):
inline constexpr std::size_t kMaxBuiltValues = std::size_t{1} << 23;
// Nodes in a result that is copied out or written as text, about 30 times the nodes of a
// 20 MB analysis result:
inline constexpr std::size_t kMaxResultNodes = std::size_t{1} << 25;

// Owns the values that evaluation creates; addresses stay put while it grows.
class Arena {
 public:
  // Counts a finished list or object (and its elements) against kMaxBuiltValues and returns it
  // as a value.
  Value Seal(const List& list);
  Value Seal(const Object& object);
  Json& Own(Json value) { return json_.emplace_back(std::move(value)); }
  Value Number(double value) { return Value::Of(Own(Json(value))); }
  Value String(std::string value) { return Value::Of(Own(Json(std::move(value)))); }
  List& NewList() { return lists_.emplace_back(); }
  Object& NewObject() { return objects_.emplace_back(); }

 private:
  std::deque<Json> json_;
  std::deque<List> lists_;
  std::deque<Object> objects_;
  std::size_t built_ = 0;
};

// Arrays: elements in order, for document arrays and built lists alike.
std::size_t ArraySize(Value array);
Value ArrayAt(Value array, std::size_t index);

template <class F>
void ForEachElement(Value array, F&& f) {
  if (array.tag() == Value::Tag::List) {
    for (const Value& v : array.list()) f(v);
    return;
  }
  for (const Json& j : array.json().get_ref<const Json::array_t&>()) f(Value::Of(j));
}

// Objects: members in key order.
template <class F>
void ForEachMember(Value object, F&& f) {
  if (object.tag() == Value::Tag::Object) {
    for (const auto& [key, v] : object.object()) f(key, v);
    return;
  }
  for (const auto& [key, j] : object.json().get_ref<const Json::object_t&>()) f(key, Value::Of(j));
}

std::size_t ObjectSize(Value object);
// The member's value, or null when the object has no such member.
Value Member(Value object, std::string_view key);

bool IsTruthy(Value value);
// Deep equality; numbers compare by value whatever their stored form. Fails when the values
// are too large to compare (more than kMaxResultNodes pairs of nodes).
bool Equal(Value a, Value b);
// Compact JSON text, numbers written as the shortest text that reads back the same; fails
// beyond kMaxResultNodes nodes.
std::string ToJsonText(Value value);
// Shortest text that reads back to the same double, in ECMAScript's form (1e+21, 0.5, 100).
std::string FormatNumber(double value);
// A deep copy of the value as one JSON tree; fails beyond kMaxResultNodes nodes.
Json Materialize(Value value);
// Code points in a UTF-8 string.
std::size_t CodePointCount(std::string_view text);

}  // namespace vexa::platform::jmespath::detail
