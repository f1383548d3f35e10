/*
 * Keeps two process-wide flags for whether standard output and standard error are consoles, and
 * forwards escaping to the platform layer. The flags are false until InitConsoleText or
 * SetConsoleStreams runs; being atomic, each can be read while another thread sets it.
 */
#include "sdk/cirrane/terminal/console_text.h"

#include <atomic>

#include "platform/os/console.h"
#include "platform/os/escape_controls.h"

namespace vexa::sdk::cirrane::terminal {
namespace {

std::atomic<bool> gOutConsole{false};
std::atomic<bool> gErrConsole{false};

}  // namespace

std::string EscapeControls(std::string_view text) {
  return platform::os::EscapeControls(text);
}

void InitConsoleText() {
  SetConsoleStreams(platform::os::IsConsole(platform::os::Stream::Out),
                    platform::os::IsConsole(platform::os::Stream::Err));
}

void SetConsoleStreams(bool out, bool err) {
  gOutConsole = out;
  gErrConsole = err;
}

bool OutputIsConsole() {
  return gOutConsole;
}
bool ErrorOutputIsConsole() {
  return gErrConsole;
}

}  // namespace vexa::sdk::cirrane::terminal
