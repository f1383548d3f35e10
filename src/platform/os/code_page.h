// The console's output code page, where the system has one.
#pragma once

namespace vexa::platform::os {

// The code page of the console that standard output writes to; 0 where there is none (on
// systems without code pages, or when standard output is no console).
unsigned ConsoleOutputCodePage();

}  // namespace vexa::platform::os
