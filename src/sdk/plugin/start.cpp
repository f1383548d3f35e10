#include "sdk/plugin/start.h"

#include "platform/os/console.h"

namespace vexa::sdk::plugin {

void StartWithArgs(Plugin& plugin, const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "SendMetadata") {
    PluginMetadata metadata = plugin.GetMetadata();
    metadata.SDKVersion = kSDKVersion;
    platform::os::WriteAll(platform::os::Stream::Out, ToJSON(metadata));
    return;
  }
  // The plugin context and the user's locale are set up here once the frame reads the host's
  // configuration; until then commands speak English.
  plugin.Run(nullptr, args);
}

}  // namespace vexa::sdk::plugin
