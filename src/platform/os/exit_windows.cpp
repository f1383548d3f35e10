/*
 * Puts the consoles' colours and modes back before ending the process, since the system's
 * ExitProcess does not return.
 */
#include <windows.h>

#include "platform/os/internal.h"

namespace vexa::platform::os::internal {

void EndProcess(int status) {
  RestoreConsoles();
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace vexa::platform::os::internal
