// The interface between the frame and a plugin.
#pragma once

#include <string>
#include <vector>

#include "sdk/plugin/metadata.h"

namespace vexa::sdk::plugin {

class PluginContext;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual PluginMetadata GetMetadata() = 0;
  virtual void Run(PluginContext* context, const std::vector<std::string>& args) = 0;
};

}  // namespace vexa::sdk::plugin
