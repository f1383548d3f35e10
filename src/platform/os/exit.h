// The one way out of the process, which main alone takes.
#pragma once

namespace vexa::platform::os {

// Flushes the standard streams and ends the process with the given status.
[[noreturn]] void ExitProcess(int status);

}  // namespace vexa::platform::os
