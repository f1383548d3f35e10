// The start-up dispatcher: the metadata exchange with the host, or one command run.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"
#include "sdk/plugin/plugin.h"

namespace vexa::sdk::plugin {

// With exactly ["SendMetadata"]: writes the metadata JSON to standard output and returns, reading
// no configuration. Otherwise: sets up the plugin context and the translation for the user's
// locale, then runs the plugin.
// Host configuration and translation failures end the run here with status 2; nothing below
// the frame ends the process.
void StartWithArgs(Plugin& plugin, const std::vector<std::string>& args);

// The frame's handlers for the plugin context: "configuration error: <text>" on standard error,
// or the plugin configuration's load error as it is, then status 2.
[[noreturn]] void StopOnConfigurationError(const Error& error);
[[noreturn]] void StopOnPluginConfigLoadFailure(const Error& error);

}  // namespace vexa::sdk::plugin
