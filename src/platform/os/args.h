// The process arguments after the program name, as main received them (on Windows read as
// UTF-16 and given back as UTF-8).
#pragma once

#include <string>
#include <vector>

namespace vexa::platform::os {

std::vector<std::string> CommandLineArgs(int argc, const char* const* argv);

}  // namespace vexa::platform::os
