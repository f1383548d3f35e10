// Process environment access.
#pragma once

#include <optional>
#include <string>

namespace vexa::platform::os {

// The variable's value, or nullopt when it is not set.
std::optional<std::string> LookupEnv(const std::string& name);
// The variable's value; empty when it is not set.
std::string Getenv(const std::string& name);
bool Setenv(const std::string& name, const std::string& value);
bool Unsetenv(const std::string& name);

}  // namespace vexa::platform::os
