// The process arguments after the program name, recorded once by main.
#pragma once

#include <string>
#include <vector>

namespace vexa::platform::os {

void SetProcessArgs(int argc, const char* const* argv);
const std::vector<std::string>& ProcessArgs();

}  // namespace vexa::platform::os
