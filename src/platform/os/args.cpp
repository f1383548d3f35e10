#include "platform/os/args.h"

namespace vexa::platform::os {
namespace {
std::vector<std::string>& store() {
  static std::vector<std::string> args;
  return args;
}
}  // namespace

void SetProcessArgs(int argc, const char* const* argv) {
  store().assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

const std::vector<std::string>& ProcessArgs() { return store(); }

}  // namespace vexa::platform::os
