// The one way out of the process. Every exit of the plugin goes through ExitProcess so that
// in-process tests can intercept it with an exit handler.
#pragma once

#include <functional>

namespace vexa::platform::os {

// Flushes the standard streams and ends the process with the given status. When a handler is
// installed it is called first; a handler that throws lets a test observe the exit.
[[noreturn]] void ExitProcess(int status);

using ExitHandler = std::function<void(int status)>;
// Installs a handler (an empty one removes it); returns the previous one.
ExitHandler SetExitHandler(ExitHandler handler);

}  // namespace vexa::platform::os
