#include "platform/jmespath/functions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>

#include "platform/jmespath/ast.h"
#include "platform/jmespath/interpreter.h"

namespace vexa::platform::jmespath::detail {
namespace {

using Args = std::span<const Value>;

[[noreturn]] void TypeError(std::string message) {
  Throw(JmesError::Kind::InvalidType, std::move(message));
}

std::string DescribeTypes(unsigned mask) {
  std::vector<std::string> names;
  if ((mask & kAny) == kAny) return "any value";
  if (mask & kNull) names.push_back("null");
  if (mask & kBoolean) names.push_back("a boolean");
  if (mask & kNumber) names.push_back("a number");
  if (mask & kString) names.push_back("a string");
  if (mask & kArray) names.push_back("an array");
  if (mask & kObject) names.push_back("an object");
  if (mask & kExpref) names.push_back("an expression reference (&expr)");
  if (mask & kArrayOfNumbers) names.push_back("an array of numbers");
  if (mask & kArrayOfStrings) names.push_back("an array of strings");
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

unsigned BitOf(Type type) {
  switch (type) {
    case Type::Null:
      return kNull;
    case Type::Boolean:
      return kBoolean;
    case Type::Number:
      return kNumber;
    case Type::String:
      return kString;
    case Type::Array:
      return kArray;
    case Type::Object:
      return kObject;
    case Type::Expref:
      return kExpref;
  }
  return kNull;
}

bool AllOf(Value array, Type type) {
  bool all = true;
  ForEachElement(array, [&](Value element) { all = all && element.type() == type; });
  return all;
}

bool Accepts(unsigned mask, Value value) {
  Type type = value.type();
  if (mask & BitOf(type)) return true;
  if (type != Type::Array) return false;
  return ((mask & kArrayOfNumbers) && AllOf(value, Type::Number)) ||
         ((mask & kArrayOfStrings) && AllOf(value, Type::String));
}

std::string DescribeValue(Value value) {
  Type type = value.type();
  if (type == Type::Array && !AllOf(value, Type::Number) && !AllOf(value, Type::String)) {
    return "an array with elements of other or mixed types";
  }
  std::string_view name = TypeName(type);
  if (type == Type::Null) return "null";
  std::string article = (name[0] == 'a' || name[0] == 'e' || name[0] == 'o') ? "an " : "a ";
  return article + std::string(name);
}

std::vector<Value> Elements(Value array) {
  std::vector<Value> out;
  out.reserve(ArraySize(array));
  ForEachElement(array, [&](Value element) { out.push_back(element); });
  return out;
}

// Numbers before strings is never needed: callers only order values of one type.
bool Less(Value a, Value b) {
  if (a.type() == Type::Number) return a.number() < b.number();
  return a.string() < b.string();
}

// Applies &expr to every element; the keys must all be numbers or all strings.
std::vector<Value> Keys(Interpreter& in, const char* function, Value array, Value expref) {
  std::vector<Value> keys;
  keys.reserve(ArraySize(array));
  ForEachElement(array, [&](Value element) {
    Value key = in.Eval(expref.node(), element);
    Type type = key.type();
    if (type != Type::Number && type != Type::String) {
      TypeError(std::string(function) + "(): the expression must give a number or a string for " +
                "every element, but gave " + DescribeValue(key));
    }
    if (!keys.empty() && keys.front().type() != type) {
      TypeError(std::string(function) + "(): the expression must give only numbers or only strings, but gave both");
    }
    keys.push_back(key);
  });
  return keys;
}

Value Abs(Interpreter& in, Args a) {
  return in.arena().Number(std::fabs(a[0].number()));
}
Value Ceil(Interpreter& in, Args a) {
  return in.arena().Number(std::ceil(a[0].number()));
}
Value Floor(Interpreter& in, Args a) {
  return in.arena().Number(std::floor(a[0].number()));
}

Value Sum(Interpreter& in, Args a) {
  double total = 0;
  ForEachElement(a[0], [&](Value element) { total += element.number(); });
  return in.arena().Number(total);
}

Value Avg(Interpreter& in, Args a) {
  std::size_t size = ArraySize(a[0]);
  if (size == 0) return Value::Null();
  double total = 0;
  ForEachElement(a[0], [&](Value element) { total += element.number(); });
  return in.arena().Number(total / static_cast<double>(size));
}

Value Contains(Interpreter&, Args a) {
  if (a[0].type() == Type::String) {
    if (a[1].type() != Type::String) return Value::Bool(false);
    return Value::Bool(a[0].string().find(a[1].string()) != std::string::npos);
  }
  bool found = false;
  ForEachElement(a[0], [&](Value element) { found = found || Equal(element, a[1]); });
  return Value::Bool(found);
}

Value StartsWith(Interpreter&, Args a) {
  return Value::Bool(a[0].string().starts_with(a[1].string()));
}
Value EndsWith(Interpreter&, Args a) {
  return Value::Bool(a[0].string().ends_with(a[1].string()));
}

Value Join(Interpreter& in, Args a) {
  const std::string& glue = a[0].string();
  std::string out;
  bool first = true;
  ForEachElement(a[1], [&](Value element) {
    if (!first) out += glue;
    first = false;
    out += element.string();
  });
  return in.arena().String(std::move(out));
}

Value KeysOf(Interpreter& in, Args a) {
  List& out = in.arena().NewList();
  ForEachMember(a[0], [&](const std::string& key, Value) { out.push_back(in.arena().String(key)); });
  return in.arena().Seal(out);
}

Value ValuesOf(Interpreter& in, Args a) {
  List& out = in.arena().NewList();
  ForEachMember(a[0], [&](const std::string&, Value member) { out.push_back(member); });
  return in.arena().Seal(out);
}

Value Length(Interpreter& in, Args a) {
  switch (a[0].type()) {
    case Type::String:
      return in.arena().Number(static_cast<double>(CodePointCount(a[0].string())));
    case Type::Array:
      return in.arena().Number(static_cast<double>(ArraySize(a[0])));
    default:
      return in.arena().Number(static_cast<double>(ObjectSize(a[0])));
  }
}

Value Map(Interpreter& in, Args a) {
  List& out = in.arena().NewList();
  out.reserve(ArraySize(a[1]));
  ForEachElement(a[1], [&](Value element) { out.push_back(in.Eval(a[0].node(), element)); });
  return in.arena().Seal(out);
}

Value Extreme(Args a, bool want_max) {
  std::vector<Value> elements = Elements(a[0]);
  if (elements.empty()) return Value::Null();
  auto it = want_max ? std::max_element(elements.begin(), elements.end(), Less)
                     : std::min_element(elements.begin(), elements.end(), Less);
  return *it;
}
Value Max(Interpreter&, Args a) {
  return Extreme(a, true);
}
Value Min(Interpreter&, Args a) {
  return Extreme(a, false);
}

Value ExtremeBy(Interpreter& in, Args a, bool want_max, const char* name) {
  std::vector<Value> keys = Keys(in, name, a[0], a[1]);
  if (keys.empty()) return Value::Null();
  std::size_t best = 0;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (want_max ? Less(keys[best], keys[i]) : Less(keys[i], keys[best])) best = i;
  }
  return ArrayAt(a[0], best);
}
Value MaxBy(Interpreter& in, Args a) {
  return ExtremeBy(in, a, true, "max_by");
}
Value MinBy(Interpreter& in, Args a) {
  return ExtremeBy(in, a, false, "min_by");
}

Value Merge(Interpreter& in, Args a) {
  Object& out = in.arena().NewObject();
  for (Value object : a) {
    ForEachMember(object, [&](const std::string& key, Value member) { out.insert_or_assign(key, member); });
  }
  return in.arena().Seal(out);
}

Value NotNull(Interpreter&, Args a) {
  for (Value v : a) {
    if (!v.IsNull()) return v;
  }
  return Value::Null();
}

// Splits UTF-8 text into code points, so that reversing keeps each character intact.
std::string ReverseText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    out.append(text, start, end - start);
    end = start;
  }
  return out;
}

Value Reverse(Interpreter& in, Args a) {
  if (a[0].type() == Type::String) return in.arena().String(ReverseText(a[0].string()));
  List& out = in.arena().NewList();
  out = Elements(a[0]);
  std::reverse(out.begin(), out.end());
  return in.arena().Seal(out);
}

Value Sort(Interpreter& in, Args a) {
  List& out = in.arena().NewList();
  out = Elements(a[0]);
  std::stable_sort(out.begin(), out.end(), Less);
  return in.arena().Seal(out);
}

Value SortBy(Interpreter& in, Args a) {
  std::vector<Value> keys = Keys(in, "sort_by", a[0], a[1]);
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return Less(keys[x], keys[y]); });
  List& out = in.arena().NewList();
  out.reserve(order.size());
  for (std::size_t i : order) out.push_back(ArrayAt(a[0], i));
  return in.arena().Seal(out);
}

Value ToArray(Interpreter& in, Args a) {
  if (a[0].type() == Type::Array) return a[0];
  List& out = in.arena().NewList();
  out.push_back(a[0]);
  return in.arena().Seal(out);
}

Value ToString(Interpreter& in, Args a) {
  if (a[0].type() == Type::String) return a[0];
  return in.arena().String(ToJsonText(a[0]));
}

// Accepts JSON's number syntax only; anything else converts to null.
Value ToNumber(Interpreter& in, Args a) {
  if (a[0].type() == Type::Number) return a[0];
  if (a[0].type() != Type::String) return Value::Null();
  const std::string& text = a[0].string();
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (!digits()) return Value::Null();
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return Value::Null();
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return Value::Null();
  }
  if (i != text.size()) return Value::Null();
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value)) return Value::Null();
  return in.arena().Number(value);
}

Value TypeOf(Interpreter& in, Args a) {
  return in.arena().String(std::string(TypeName(a[0].type())));
}

const std::array kFunctions = {
    Function{"abs", {kNumber}, false, Abs},
    Function{"avg", {kArrayOfNumbers}, false, Avg},
    Function{"ceil", {kNumber}, false, Ceil},
    Function{"contains", {kArray | kString, kAny}, false, Contains},
    Function{"ends_with", {kString, kString}, false, EndsWith},
    Function{"floor", {kNumber}, false, Floor},
    Function{"join", {kString, kArrayOfStrings}, false, Join},
    Function{"keys", {kObject}, false, KeysOf},
    Function{"length", {kString | kArray | kObject}, false, Length},
    Function{"map", {kExpref, kArray}, false, Map},
    Function{"max", {kArrayOfNumbers | kArrayOfStrings}, false, Max},
    Function{"max_by", {kArray, kExpref}, false, MaxBy},
    Function{"merge", {kObject}, true, Merge},
    Function{"min", {kArrayOfNumbers | kArrayOfStrings}, false, Min},
    Function{"min_by", {kArray, kExpref}, false, MinBy},
    Function{"not_null", {kAny}, true, NotNull},
    Function{"reverse", {kString | kArray}, false, Reverse},
    Function{"sort", {kArrayOfNumbers | kArrayOfStrings}, false, Sort},
    Function{"sort_by", {kArray, kExpref}, false, SortBy},
    Function{"starts_with", {kString, kString}, false, StartsWith},
    Function{"sum", {kArrayOfNumbers}, false, Sum},
    Function{"to_array", {kAny}, false, ToArray},
    Function{"to_number", {kAny}, false, ToNumber},
    Function{"to_string", {kAny}, false, ToString},
    Function{"type", {kAny}, false, TypeOf},
    Function{"values", {kObject}, false, ValuesOf},
};

}  // namespace

const Function* FindFunction(std::string_view name) {
  for (const Function& function : kFunctions) {
    if (function.name == name) return &function;
  }
  return nullptr;
}

void CheckArity(const Function& function, std::size_t count) {
  std::size_t expected = function.parameters.size();
  if (function.variadic ? count >= expected : count == expected) return;
  std::string plural = expected == 1 ? " argument" : " arguments";
  std::string wanted =
      function.variadic ? "at least " + std::to_string(expected) + plural : std::to_string(expected) + plural;
  Throw(JmesError::Kind::InvalidArity,
        std::string(function.name) + "() takes " + wanted + ", but was given " + std::to_string(count));
}

Value CallFunction(const Function& function, Interpreter& interpreter, Args args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    unsigned mask = function.parameters[std::min(i, function.parameters.size() - 1)];
    if (!Accepts(mask, args[i])) {
      TypeError(std::string(function.name) + "(): argument " + std::to_string(i + 1) + " must be " +
                DescribeTypes(mask) + ", but was " + DescribeValue(args[i]));
    }
  }
  return function.call(interpreter, args);
}

}  // namespace vexa::platform::jmespath::detail
