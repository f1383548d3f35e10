// The start-up dispatcher: the metadata exchange with the host, or one command run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "sdk/plugin/plugin.h"

namespace vexa::sdk::plugin {

// How the frame stops a run on a failure of the host's configuration that it meets deep inside
// (a file first read when the context is asked): each handler writes its text and ends the
// process with status 2, and never returns. The process entry gives them, as the one place that
// ends the process.
struct Stops {
  std::function<void(const Error&)> onConfigurationError;
  std::function<void(const Error&)> onPluginConfigLoadFailure;
};

// With exactly ["SendMetadata"]: writes the metadata JSON to standard output, reading no
// configuration. Otherwise: sets up the plugin context and the translation for the user's
// locale, then runs the plugin and gives its outcome. A host configuration or translation that
// cannot be had is a kStopped failure whose message is the whole text to show.
[[nodiscard]] Result<void> StartWithArgs(Plugin& plugin, const std::vector<std::string>& args, const Stops& stops);

// The exit status of a failed run: 2 for a run stopped before its command, 1 for any other.
int ExitStatus(const Error& failure);

// The frame's words for those failures: "configuration error: <text>", and the plugin
// configuration's load error as it is.
std::string ConfigurationErrorText(const Error& error);
std::string PluginConfigLoadFailureText(const Error& error);

}  // namespace vexa::sdk::plugin
