// Console detection and raw writes to the standard streams.
#pragma once

#include <string_view>

namespace vexa::platform::os {

enum class Stream { Out, Err };

// True when the stream is attached to a terminal (console), false for pipes, files or a closed
// handle.
bool IsConsole(Stream stream);

// Writes all bytes to the stream; errors are ignored (the caller has no one to report them to).
// On a Windows console the UTF-8 text is shown as such whatever the console's code page, and
// colour escape sequences colour it even where the console does not interpret them.
void WriteAll(Stream stream, std::string_view bytes);

// Makes a write to a pipe whose reader has gone ("vexa ... | head -1") fail like any other
// write, which is ignored, instead of ending the process by signal. Called once at start.
void IgnoreBrokenPipe();

// Prepares the standard streams once at start-up, before anything is written. On Windows the
// C++ standard output and error streams then write through WriteAll: no line-end translation,
// and console output as above. Elsewhere there is nothing to prepare.
void InitStandardStreams();

}  // namespace vexa::platform::os
