#include "sdk/plugin/start.h"

#include "platform/os/console.h"
#include "sdk/cirrane/version.h"
#include "sdk/i18n/i18n.h"
#include "sdk/plugin/plugin_context.h"

namespace vexa::sdk::plugin {

void StartWithArgs(Plugin& plugin, const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "SendMetadata") {
    PluginMetadata metadata = plugin.GetMetadata();
    const auto kit = cirrane::CurrentVersion();  // the answer names the kit the plugin was built with
    metadata.SDKVersion = {kit.Major, kit.Minor, kit.Build};
    platform::os::WriteAll(platform::os::Stream::Out, ToJSON(metadata));
    return;
  }
  // The host's configuration decides the language of the frame's words; a configuration that
  // cannot be read ends the run here with status 2.
  auto context = InitPluginContext(plugin.GetMetadata().Name);
  i18n::SetT(i18n::Tfunc({context->Locale()}));
  plugin.Run(context.get(), args);
}

}  // namespace vexa::sdk::plugin
