// The Windows build under wine, for tests that run it from Linux beside the Linux build: the
// run names the program in VEXA_WINE_VEXA (scripts/test-windows does, with a wine prefix of its
// own in WINEPREFIX); without it these tests skip.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/process.h"

namespace vexa::testing {

// The Windows program, or "" when the run does not name one.
std::string WineVexa();

// A Linux path as the Windows program reads it: wine maps the root folder to drive Z:.
std::string WindowsPath(std::string path);

// Runs the Windows program under wine with the arguments, the environment (beside what wine
// itself needs) and the working directory.
ProcessResult RunWineVexa(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                          const std::string& cwd);

// Imports a registry file (the text of a .reg file) into the run's wine prefix.
void ImportWineRegistry(const std::string& regText);

}  // namespace vexa::testing
