// The whole process environment.
#pragma once

#include <string>
#include <vector>

namespace vexa::platform::os {

// Every variable of the process as one NAME=value text, in the order the system keeps them.
std::vector<std::string> Environ();

}  // namespace vexa::platform::os
