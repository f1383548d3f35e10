#include "platform/jmespath/value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/jmespath/ast.h"
#include "platform/json/json.h"

namespace vexa::platform::jmespath::detail {
namespace {

const Json kNull = Json(nullptr);
const Json kTrue = Json(true);
const Json kFalse = Json(false);

// to_string() writes no more text than this.
constexpr std::size_t kMaxTextBytes = std::size_t{1} << 28;

[[noreturn]] void TooLarge(std::size_t limit) {
  Throw(JmesError::Kind::InvalidValue,
        "the query result would hold more than " + std::to_string(limit) + " values");
}

std::size_t CountCopy(Value root, std::size_t limit);

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// One open array or object while writing text: its members, and the next one to write.
struct TextFrame {
  std::vector<std::pair<const std::string*, Value>> items;  // key is null in arrays
  std::size_t next = 0;
  bool object = false;
};

// Writes a scalar, or opens a container and pushes its frame.
void OpenText(std::string& out, Value value, std::vector<TextFrame>& stack) {
  switch (value.type()) {
    case Type::Null:
    case Type::Expref:
      out += "null";
      return;
    case Type::Boolean:
      out += value.boolean() ? "true" : "false";
      return;
    case Type::Number:
      out += FormatNumber(value.number());
      return;
    case Type::String:
      AppendQuoted(out, value.string());
      return;
    case Type::Array: {
      out += '[';
      TextFrame frame;
      ForEachElement(value, [&](Value element) { frame.items.emplace_back(nullptr, element); });
      stack.push_back(std::move(frame));
      return;
    }
    case Type::Object: {
      out += '{';
      TextFrame frame;
      frame.object = true;
      ForEachMember(value, [&](const std::string& key, Value member) {
        frame.items.emplace_back(&key, member);
      });
      stack.push_back(std::move(frame));
      return;
    }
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

Value Value::Null() {
  return Of(kNull);
}
Value Value::Bool(bool value) {
  return Of(value ? kTrue : kFalse);
}

Type Value::type() const {
  switch (tag_) {
    case Tag::List:
      return Type::Array;
    case Tag::Object:
      return Type::Object;
    case Tag::Expref:
      return Type::Expref;
    case Tag::Json:
      break;
  }
  switch (json().type()) {
    case Json::value_t::boolean:
      return Type::Boolean;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return Type::Number;
    case Json::value_t::string:
      return Type::String;
    case Json::value_t::array:
      return Type::Array;
    case Json::value_t::object:
      return Type::Object;
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
      return Type::Null;
  }
  return Type::Null;
}

std::size_t ArraySize(Value array) {
  if (array.tag() == Value::Tag::List)
    return array.list().size();
  return array.json().size();
}

Value ArrayAt(Value array, std::size_t index) {
  if (array.tag() == Value::Tag::List)
    return array.list()[index];
  return Value::Of(array.json().get_ref<const Json::array_t&>()[index]);
}

std::size_t ObjectSize(Value object) {
  if (object.tag() == Value::Tag::Object)
    return object.object().size();
  return object.json().size();
}

Value Member(Value object, std::string_view key) {
  if (object.tag() == Value::Tag::Object) {
    auto it = object.object().find(key);
    return it == object.object().end() ? Value::Null() : it->second;
  }
  const auto& members = object.json().get_ref<const Json::object_t&>();
  auto it = members.find(key);
  return it == members.end() ? Value::Null() : Value::Of(it->second);
}

bool IsTruthy(Value value) {
  switch (value.type()) {
    case Type::Null:
      return false;
    case Type::Boolean:
      return value.boolean();
    case Type::Number:
      return true;
    case Type::String:
      return !value.string().empty();
    case Type::Array:
      return ArraySize(value) != 0;
    case Type::Object:
      return ObjectSize(value) != 0;
    case Type::Expref:
      return true;
  }
  return false;
}

// Iterative, so that comparing deeply nested documents cannot exhaust the stack.
bool Equal(Value a, Value b) {
  std::vector<std::pair<Value, Value>> pending{{a, b}};
  std::size_t compared = 0;
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x.SameAs(y))
      continue;
    if (++compared > kMaxResultNodes) {
      Throw(JmesError::Kind::InvalidValue, "the values are too large to compare");
    }
    Type type = x.type();
    if (type != y.type())
      return false;
    switch (type) {
      case Type::Null:
        break;
      case Type::Boolean:
        if (x.boolean() != y.boolean())
          return false;
        break;
      case Type::Number:
        if (x.number() != y.number())
          return false;
        break;
      case Type::String:
        if (x.string() != y.string())
          return false;
        break;
      case Type::Expref:
        if (&x.node() != &y.node())
          return false;
        break;
      case Type::Array: {
        std::size_t size = ArraySize(x);
        if (size != ArraySize(y))
          return false;
        for (std::size_t i = 0; i < size; ++i) pending.emplace_back(ArrayAt(x, i), ArrayAt(y, i));
        break;
      }
      case Type::Object: {
        if (ObjectSize(x) != ObjectSize(y))
          return false;
        bool missing = false;
        ForEachMember(x, [&](const std::string& key, Value member) {
          if (missing)
            return;
          bool found = y.tag() == Value::Tag::Object
                           ? y.object().contains(key)
                           : y.json().get_ref<const Json::object_t&>().contains(key);
          if (!found) {
            missing = true;
            return;
          }
          pending.emplace_back(member, Member(y, key));
        });
        if (missing)
          return false;
        break;
      }
    }
  }
  return true;
}

std::string ToJsonText(Value value) {
  if (CountCopy(value, kMaxResultNodes) > kMaxResultNodes) {
    Throw(JmesError::Kind::InvalidValue, "the value is too large to be written as text");
  }
  // Iterative, so that deeply nested documents cannot exhaust the stack.
  std::string out;
  std::vector<TextFrame> stack;
  OpenText(out, value, stack);
  while (!stack.empty()) {
    TextFrame& frame = stack.back();
    if (frame.next == frame.items.size()) {
      out += frame.object ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (frame.next > 0)
      out += ',';
    auto [key, item] = frame.items[frame.next++];
    if (key != nullptr) {
      AppendQuoted(out, *key);
      out += ':';
    }
    if (out.size() > kMaxTextBytes) {
      Throw(JmesError::Kind::InvalidValue, "the value is too large to be written as text");
    }
    OpenText(out, item, stack);  // may grow the stack: frame is not used after this
  }
  return out;
}

std::string FormatNumber(double value) {
  if (!std::isfinite(value))
    return "null";
  if (value == 0)
    return "0";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // text is [-]d[.ddd]e(+|-)xx: split it into sign, significant digits and exponent.
  std::string out;
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.')
      digits += c;
  }
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  int k = static_cast<int>(digits.size());
  int n = exponent + 1;  // value = 0.digits * 10^n
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<std::size_t>(n));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

namespace {

// Nodes in a document subtree, counted without recursion; stops once past the limit.
std::size_t CountNodes(const Json& root, std::size_t limit) {
  std::size_t count = 0;
  std::vector<const Json*> pending{&root};
  while (!pending.empty() && count <= limit) {
    const Json* json = pending.back();
    pending.pop_back();
    ++count;
    if (json->is_array() || json->is_object()) {
      for (const Json& child : *json) pending.push_back(&child);
    }
  }
  return count;
}

// Nodes that copying the value creates, counted without copying; stops once past the limit.
// Built lists may share parts (`[@, @]` refers to one value twice), so the copy can be far
// larger than what evaluation built.
std::size_t CountCopy(Value root, std::size_t limit) {
  std::size_t count = 0;
  std::vector<Value> pending{root};
  while (!pending.empty() && count <= limit) {
    Value value = pending.back();
    pending.pop_back();
    switch (value.tag()) {
      case Value::Tag::Json:
        count += CountNodes(value.json(), limit - count);
        break;
      case Value::Tag::Expref:
        ++count;
        break;
      case Value::Tag::List:
        ++count;
        pending.insert(pending.end(), value.list().begin(), value.list().end());
        break;
      case Value::Tag::Object:
        ++count;
        for (const auto& member : value.object()) pending.push_back(member.second);
        break;
    }
  }
  return count;
}

Json Copy(Value value) {
  switch (value.tag()) {
    case Value::Tag::Json:
      return platform::json::Copy(value.json());
    case Value::Tag::Expref:
      return Json(nullptr);
    case Value::Tag::List: {
      Json out = Json::array();
      auto& elements = out.get_ref<Json::array_t&>();
      elements.reserve(value.list().size());
      for (const Value& element : value.list()) elements.push_back(Copy(element));
      return out;
    }
    case Value::Tag::Object: {
      Json out = Json::object();
      auto& members = out.get_ref<Json::object_t&>();
      for (const auto& [key, member] : value.object()) members.emplace(key, Copy(member));
      return out;
    }
  }
  return Json(nullptr);
}

}  // namespace

Json Materialize(Value value) {
  if (CountCopy(value, kMaxResultNodes) > kMaxResultNodes)
    TooLarge(kMaxResultNodes);
  return Copy(value);
}

Value Arena::Seal(const List& list) {
  built_ += list.size() + 1;
  if (built_ > kMaxBuiltValues)
    TooLarge(kMaxBuiltValues);
  return Value::Of(list);
}

Value Arena::Seal(const Object& object) {
  built_ += object.size() + 1;
  if (built_ > kMaxBuiltValues)
    TooLarge(kMaxBuiltValues);
  return Value::Of(object);
}

std::size_t CodePointCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
      ++count;
  }
  return count;
}

}  // namespace vexa::platform::jmespath::detail
