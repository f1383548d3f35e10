// What the portable files of this folder take from the system-specific ones (*_posix.cpp,
// *_windows.cpp).
#pragma once

#include <string>
#include <vector>

namespace vexa::platform::os::internal {

// The program's arguments after its name, in UTF-8.
std::vector<std::string> CommandLineArgs(int argc, const char* const* argv);

// Ends the process at once (no static destructors: a background thread may still run).
[[noreturn]] void EndProcess(int status);

#ifdef _WIN32
// Puts the consoles' modes and colours back as the program found them.
void RestoreConsoles();
#endif

}  // namespace vexa::platform::os::internal
