/*
 * Environment access through the C library, where LookupEnv tells an unset variable from an empty
 * one.
 */
#include "platform/os/env.h"

#include <cstdlib>

namespace vexa::platform::os {

std::optional<std::string> LookupEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied at once, since a later setenv or unsetenv may invalidate the pointer.
  return std::string(value);
}

std::string Getenv(const std::string& name) {
  return LookupEnv(name).value_or(std::string());
}

bool Setenv(const std::string& name, const std::string& value) {
  // The 1 lets setenv overwrite an existing value.
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool Unsetenv(const std::string& name) {
  return ::unsetenv(name.c_str()) == 0;
}

}  // namespace vexa::platform::os
