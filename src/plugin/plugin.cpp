/*
 * Describes the plugin to its host with fixed name and version data plus the command list from the
 * commands layer, and runs it by handing control to that layer.
 */
#include "plugin/plugin.h"

#include <iostream>

#include "plugin/commands/root.h"

namespace vexa::plugin {

sdk::plugin::PluginMetadata VexaPlugin::GetMetadata() {
  sdk::plugin::PluginMetadata metadata;
  metadata.Name = "vexa";
  metadata.Version = {0, 0, 5};
  metadata.MinCliVersion = {0, 0, 1};
  metadata.Namespaces = std::vector<sdk::plugin::Namespace>{
      {.ParentName = "", .Name = "vexa", .Aliases = std::nullopt, .Description = "Manage Vexalis", .Stage = ""}};
  metadata.Commands = commands::GetCommands();
  return metadata;
}

// Neither parameter is read, so both are left unnamed.
void VexaPlugin::Run(sdk::plugin::PluginContext*, const std::vector<std::string>&) {
  commands::Execute();
}

}  // namespace vexa::plugin
