/*
 * Asks Windows for the console's output code page, and answers 0 on other systems.
 */
#include "platform/os/code_page.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vexa::platform::os {

unsigned ConsoleOutputCodePage() {
#ifdef _WIN32
  return static_cast<unsigned>(::GetConsoleOutputCP());
#else
  return 0;
#endif
}

}  // namespace vexa::platform::os
