#include "platform/os/args.h"

#include "platform/os/internal.h"

namespace vexa::platform::os {

std::vector<std::string> CommandLineArgs(int argc, const char* const* argv) {
  return internal::CommandLineArgs(argc, argv);
}

}  // namespace vexa::platform::os
