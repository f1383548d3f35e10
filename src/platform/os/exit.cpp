#include "platform/os/exit.h"

#include <cstdio>
#include <iostream>

#include "platform/os/internal.h"

namespace vexa::platform::os {

void ExitProcess(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  internal::EndProcess(status);
}

}  // namespace vexa::platform::os
