// The start-up dispatcher: the metadata exchange with the host, or one command run.
#pragma once

#include <string>
#include <vector>

#include "sdk/plugin/plugin.h"

namespace vexa::sdk::plugin {

// With exactly ["SendMetadata"]: writes the metadata JSON to standard output and returns, reading
// no configuration. Otherwise: sets up the plugin context and the translation for the user's
// locale, then runs the plugin.
void StartWithArgs(Plugin& plugin, const std::vector<std::string>& args);

}  // namespace vexa::sdk::plugin
