// The interface between the frame and a plugin.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"
#include "sdk/plugin/metadata.h"

namespace vexa::sdk::plugin {

class PluginContext;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual PluginMetadata GetMetadata() = 0;
  // Runs the command that `args` name. A failure comes back as a value with its kind, not yet
  // shown to the user: the process entry reports it and ends the run with its status.
  [[nodiscard]] virtual Result<void> Run(PluginContext* context, const std::vector<std::string>& args) = 0;
};

}  // namespace vexa::sdk::plugin
