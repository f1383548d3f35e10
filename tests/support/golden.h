// Golden files: long expected texts kept under tests/data.
#pragma once

#include <string>

namespace vexa::testing {

// The contents of tests/data/<relative>.
std::string Golden(const std::string& relative);

}  // namespace vexa::testing
