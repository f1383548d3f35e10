// The YAML writer as it was built on libyaml's event emitter, kept to check that our own emitter
// writes the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/json/document.h"
#include "platform/result.h"

namespace vexa::platform::yaml::testing {

// The document libyaml writes for the value with the product's settings.
[[nodiscard]] Result<std::string> WriteWithLibyaml(json::Value value);

// The type check for plain texts as regular expressions of the YAML 1.1 and 1.2 forms.
bool ResolvesToNonStringByRegex(std::string_view text);

}  // namespace vexa::platform::yaml::testing
