// Console detection and raw writes to the standard streams.
#pragma once

#include <string_view>

namespace vexa::platform::os {

enum class Stream { Out, Err };

// True when the stream is attached to a terminal (console), false for pipes, files or a closed
// handle.
bool IsConsole(Stream stream);

// Writes all bytes to the stream; errors are ignored (the caller has no one to report them to).
void WriteAll(Stream stream, std::string_view bytes);

// Makes a write to a pipe whose reader has gone ("vexa ... | head -1") fail like any other
// write, which is ignored, instead of ending the process by signal. Called once at start.
void IgnoreBrokenPipe();

}  // namespace vexa::platform::os
