/*
 * Ends the process in a fixed order: the handler, the C++ streams, the C streams, then the
 * system's exit.
 */
#include "platform/os/exit.h"

#include <cstdio>
#include <iostream>
#include <utility>

#include "platform/os/internal.h"

namespace vexa::platform::os {
namespace {
ExitHandler& handlerSlot() {
  static ExitHandler handler;
  return handler;
}
}  // namespace

void ExitProcess(int status) {
  // A handler that throws skips the flushing and the exit; one that returns lets both go on.
  if (auto& handler = handlerSlot()) handler(status);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  internal::EndProcess(status);
}

ExitHandler SetExitHandler(ExitHandler handler) {
  return std::exchange(handlerSlot(), std::move(handler));
}

}  // namespace vexa::platform::os
