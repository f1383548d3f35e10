#include "platform/os/exit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace vexa::platform::os {
namespace {
ExitHandler& handlerSlot() {
  static ExitHandler handler;
  return handler;
}
}  // namespace

void ExitProcess(int status) {
  if (auto& handler = handlerSlot()) handler(status);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // _Exit: no static destructors, no atexit work; a background token refresh may still be
  // running and must not race with teardown.
  std::_Exit(status);
}

ExitHandler SetExitHandler(ExitHandler handler) { return std::exchange(handlerSlot(), std::move(handler)); }

}  // namespace vexa::platform::os
