#include <cstdlib>

#include "platform/os/internal.h"

namespace vexa::platform::os::internal {

void EndProcess(int status) {
  // _Exit: no static destructors, no atexit work; a background token refresh may still be
  // running and must not race with teardown.
  std::_Exit(status);
}

}  // namespace vexa::platform::os::internal
