/*
 * Copies the arguments after the program name; an argc of 0 has none to skip.
 */
#include "platform/os/internal.h"

namespace vexa::platform::os::internal {

std::vector<std::string> CommandLineArgs(int argc, const char* const* argv) {
  if (argc <= 0) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace vexa::platform::os::internal
