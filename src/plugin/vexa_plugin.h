// The vexa plugin object.
#pragma once

#include <memory>

#include "sdk/cirrane/terminal/ui.h"
#include "sdk/plugin/plugin.h"

namespace vexa::plugin {

class VexaPlugin : public sdk::plugin::Plugin {
 public:
  sdk::plugin::PluginMetadata GetMetadata() override;
  // Runs the command tree over the process arguments (the same list as args).
  void Run(sdk::plugin::PluginContext* context, const std::vector<std::string>& args) override;
};

}  // namespace vexa::plugin
