/*
 * Keeps one process-wide list of arguments: SetProcessArgs replaces it whole, and ProcessArgs
 * called before that gives an empty list.
 */
#include "platform/os/args.h"

#include "platform/os/internal.h"

namespace vexa::platform::os {
namespace {
std::vector<std::string>& store() {
  static std::vector<std::string> args;
  return args;
}
}  // namespace

void SetProcessArgs(int argc, const char* const* argv) {
  store() = internal::CommandLineArgs(argc, argv);
}

const std::vector<std::string>& ProcessArgs() {
  return store();
}

}  // namespace vexa::platform::os
