// The built-in functions: their signatures and implementations.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "platform/jmespath/value.h"

namespace vexa::platform::jmespath::detail {

class Interpreter;

// Accepted argument types, as a set of bits.
enum ArgType : unsigned {
  kNull = 1u << 0,
  kBoolean = 1u << 1,
  kNumber = 1u << 2,
  kString = 1u << 3,
  kArray = 1u << 4,
  kObject = 1u << 5,
  kExpref = 1u << 6,
  kArrayOfNumbers = 1u << 7,
  kArrayOfStrings = 1u << 8,
  kAny = kNull | kBoolean | kNumber | kString | kArray | kObject | kExpref,
};

struct Function {
  std::string_view name;
  std::vector<unsigned> parameters;
  // The last parameter may repeat (at least once).
  bool variadic = false;
  Value (*call)(Interpreter& interpreter, std::span<const Arg> args) = nullptr;
};

// nullptr for an unknown name.
const Function* FindFunction(std::string_view name);

// Throws an invalid-arity error when the count does not fit the function.
void CheckArity(const Function& function, std::size_t count);

// Checks the argument types, then calls the function.
Value CallFunction(const Function& function, Interpreter& interpreter, std::span<const Arg> args);

}  // namespace vexa::platform::jmespath::detail
