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

using Args = std::span<const Arg>;

[[noreturn]] void typeError(std::string message) {
  Throw(JmesError::Kind::InvalidType, std::move(message));
}

std::string describeTypes(unsigned mask) {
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

unsigned bitOf(Type type) {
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

bool allOf(Value array, Type type) {
  for (Value element : array.Elements()) {
    if (QueryTypeOf(element) != type) return false;
  }
  return true;
}

bool accepts(unsigned mask, const Arg& arg) {
  Type type = arg.type();
  if (mask & bitOf(type)) return true;
  if (type != Type::Array) return false;
  return ((mask & kArrayOfNumbers) && allOf(arg.value, Type::Number)) ||
         ((mask & kArrayOfStrings) && allOf(arg.value, Type::String));
}

std::string describeType(Type type, Value value) {
  if (type == Type::Array && !allOf(value, Type::Number) && !allOf(value, Type::String)) {
    return "an array with elements of other or mixed types";
  }
  std::string_view name = TypeName(type);
  if (type == Type::Null) return "null";
  std::string article = (name[0] == 'a' || name[0] == 'e' || name[0] == 'o') ? "an " : "a ";
  return article + std::string(name);
}

std::string describeValue(Value value) {
  return describeType(QueryTypeOf(value), value);
}

// Numbers before strings is never needed: callers only order values of one type.
bool less(Value a, Value b) {
  if (a.IsNumber()) return NumberOf(a) < NumberOf(b);
  return a.AsString() < b.AsString();
}

// Applies &expr to every element; the keys must all be numbers or all strings.
std::vector<Value> keysBy(Interpreter& in, const char* function, Value array, const Arg& expref) {
  std::vector<Value> keys;
  keys.reserve(array.Size());
  for (Value element : array.Elements()) {
    Value key = in.Eval(expref.node(), element);
    Type type = QueryTypeOf(key);
    if (type != Type::Number && type != Type::String) {
      typeError(std::string(function) + "(): the expression must give a number or a string for " +
                "every element, but gave " + describeValue(key));
    }
    if (!keys.empty() && QueryTypeOf(keys.front()) != type) {
      typeError(std::string(function) + "(): the expression must give only numbers or only strings, but gave both");
    }
    keys.push_back(key);
  }
  return keys;
}

Value abs(Interpreter&, Args a) {
  return Value::Double(std::fabs(NumberOf(a[0].value)));
}
Value ceil(Interpreter&, Args a) {
  return Value::Double(std::ceil(NumberOf(a[0].value)));
}
Value floor(Interpreter&, Args a) {
  return Value::Double(std::floor(NumberOf(a[0].value)));
}

Value sum(Interpreter&, Args a) {
  double total = 0;
  for (Value element : a[0].value.Elements()) total += NumberOf(element);
  return Value::Double(total);
}

Value avg(Interpreter&, Args a) {
  std::size_t size = a[0].value.Size();
  if (size == 0) return Value::Null();
  double total = 0;
  for (Value element : a[0].value.Elements()) total += NumberOf(element);
  return Value::Double(total / static_cast<double>(size));
}

Value contains(Interpreter&, Args a) {
  Value subject = a[0].value;
  Value search = a[1].value;  // an expression reference stands for nothing here
  if (subject.IsString()) {
    if (!search.IsString()) return Value::Bool(false);
    return Value::Bool(subject.AsString().find(search.AsString()) != std::string_view::npos);
  }
  for (Value element : subject.Elements()) {
    if (DeepEqual(element, search)) return Value::Bool(true);
  }
  return Value::Bool(false);
}

Value startsWith(Interpreter&, Args a) {
  return Value::Bool(a[0].value.AsString().starts_with(a[1].value.AsString()));
}
Value endsWith(Interpreter&, Args a) {
  return Value::Bool(a[0].value.AsString().ends_with(a[1].value.AsString()));
}

Value join(Interpreter& in, Args a) {
  std::string_view glue = a[0].value.AsString();
  std::string out;
  bool first = true;
  for (Value element : a[1].value.Elements()) {
    if (!first) out += glue;
    first = false;
    out += element.AsString();
  }
  return in.String(out);
}

Value keysOf(Interpreter& in, Args a) {
  std::vector<Value> out;
  out.reserve(a[0].value.Size());
  // The names are the document's own: no copy.
  for (const json::Member& member : a[0].value.Members()) out.push_back(Value::String(member.key()));
  return in.List(out);
}

Value valuesOf(Interpreter& in, Args a) {
  std::vector<Value> out;
  out.reserve(a[0].value.Size());
  for (const json::Member& member : a[0].value.Members()) out.push_back(member.value());
  return in.List(out);
}

Value length(Interpreter&, Args a) {
  Value subject = a[0].value;
  if (subject.IsString()) return Value::Double(static_cast<double>(CodePointCount(subject.AsString())));
  return Value::Double(static_cast<double>(subject.Size()));
}

Value map(Interpreter& in, Args a) {
  std::vector<Value> out;
  out.reserve(a[1].value.Size());
  for (Value element : a[1].value.Elements()) out.push_back(in.Eval(a[0].node(), element));
  return in.List(out);
}

Value extreme(Args a, bool wantMax) {
  std::span<const Value> elements = a[0].value.Elements();
  if (elements.empty()) return Value::Null();
  auto it = wantMax ? std::max_element(elements.begin(), elements.end(), less)
                    : std::min_element(elements.begin(), elements.end(), less);
  return *it;
}
Value max(Interpreter&, Args a) {
  return extreme(a, true);
}
Value min(Interpreter&, Args a) {
  return extreme(a, false);
}

Value extremeBy(Interpreter& in, Args a, bool wantMax, const char* name) {
  std::vector<Value> keys = keysBy(in, name, a[0].value, a[1]);
  if (keys.empty()) return Value::Null();
  std::size_t best = 0;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (wantMax ? less(keys[best], keys[i]) : less(keys[i], keys[best])) best = i;
  }
  return a[0].value.Elements()[best];
}
Value maxBy(Interpreter& in, Args a) {
  return extremeBy(in, a, true, "max_by");
}
Value minBy(Interpreter& in, Args a) {
  return extremeBy(in, a, false, "min_by");
}

Value merge(Interpreter& in, Args a) {
  std::vector<json::Member> out;
  for (const Arg& object : a) {
    std::span<const json::Member> members = object.value.Members();
    out.insert(out.end(), members.begin(), members.end());
  }
  // Of equal names the later object's member wins.
  return in.Object(out);
}

Value notNull(Interpreter&, Args a) {
  for (const Arg& arg : a) {
    if (arg.type() != Type::Null) return arg.value;  // a reference is no value to hand out: it becomes null
  }
  return Value::Null();
}

// Splits UTF-8 text into code points, so that reversing keeps each character intact.
std::string reverseText(std::string_view text) {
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

Value reverse(Interpreter& in, Args a) {
  if (a[0].value.IsString()) return in.String(reverseText(a[0].value.AsString()));
  std::span<const Value> elements = a[0].value.Elements();
  std::vector<Value> out(elements.rbegin(), elements.rend());
  return in.List(out);
}

Value sort(Interpreter& in, Args a) {
  std::span<const Value> elements = a[0].value.Elements();
  std::vector<Value> out(elements.begin(), elements.end());
  std::stable_sort(out.begin(), out.end(), less);
  return in.List(out);
}

Value sortBy(Interpreter& in, Args a) {
  std::vector<Value> keys = keysBy(in, "sort_by", a[0].value, a[1]);
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return less(keys[x], keys[y]); });
  std::span<const Value> elements = a[0].value.Elements();
  std::vector<Value> out;
  out.reserve(order.size());
  for (std::size_t i : order) out.push_back(elements[i]);
  return in.List(out);
}

Value toArray(Interpreter& in, Args a) {
  if (a[0].type() == Type::Array) return a[0].value;
  Value single = a[0].value;
  return in.List(std::span<const Value>(&single, 1));
}

Value toString(Interpreter& in, Args a) {
  if (a[0].type() == Type::String) return a[0].value;
  return in.String(ToJsonText(a[0].value));
}

// Accepts JSON's number syntax only; anything else converts to null.
Value toNumber(Interpreter&, Args a) {
  if (a[0].type() == Type::Number) return a[0].value;
  if (a[0].type() != Type::String) return Value::Null();
  std::string_view text = a[0].value.AsString();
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
  return Value::Double(value);
}

Value typeOfArg(Interpreter&, Args a) {
  // The names are constants, so the string needs no storage of its own.
  return Value::String(TypeName(a[0].type()));
}

const std::array kFunctions = {
    Function{"abs", {kNumber}, false, abs},
    Function{"avg", {kArrayOfNumbers}, false, avg},
    Function{"ceil", {kNumber}, false, ceil},
    Function{"contains", {kArray | kString, kAny}, false, contains},
    Function{"ends_with", {kString, kString}, false, endsWith},
    Function{"floor", {kNumber}, false, floor},
    Function{"join", {kString, kArrayOfStrings}, false, join},
    Function{"keys", {kObject}, false, keysOf},
    Function{"length", {kString | kArray | kObject}, false, length},
    Function{"map", {kExpref, kArray}, false, map},
    Function{"max", {kArrayOfNumbers | kArrayOfStrings}, false, max},
    Function{"max_by", {kArray, kExpref}, false, maxBy},
    Function{"merge", {kObject}, true, merge},
    Function{"min", {kArrayOfNumbers | kArrayOfStrings}, false, min},
    Function{"min_by", {kArray, kExpref}, false, minBy},
    Function{"not_null", {kAny}, true, notNull},
    Function{"reverse", {kString | kArray}, false, reverse},
    Function{"sort", {kArrayOfNumbers | kArrayOfStrings}, false, sort},
    Function{"sort_by", {kArray, kExpref}, false, sortBy},
    Function{"starts_with", {kString, kString}, false, startsWith},
    Function{"sum", {kArrayOfNumbers}, false, sum},
    Function{"to_array", {kAny}, false, toArray},
    Function{"to_number", {kAny}, false, toNumber},
    Function{"to_string", {kAny}, false, toString},
    Function{"type", {kAny}, false, typeOfArg},
    Function{"values", {kObject}, false, valuesOf},
};

}  // namespace

// The name must match exactly, case included. The result points into kFunctions, so the caller
// doesn't own it.
const Function* FindFunction(std::string_view name) {
  for (const Function& function : kFunctions) {
    if (function.name == name) return &function;
  }
  return nullptr;
}

// For a variadic function the listed parameters are the minimum: merge lists one, so three
// arguments pass and none fails. This check has to happen before CallFunction, which doesn't look
// at the count, while the implementations index their arguments directly.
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
    if (!accepts(mask, args[i])) {
      typeError(std::string(function.name) + "(): argument " + std::to_string(i + 1) + " must be " +
                describeTypes(mask) + ", but was " + describeType(args[i].type(), args[i].value));
    }
  }
  return function.call(interpreter, args);
}

}  // namespace vexa::platform::jmespath::detail
