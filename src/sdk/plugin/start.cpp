#include "sdk/plugin/start.h"

#include "platform/os/console.h"
#include "platform/os/exit.h"
#include "sdk/cirrane/version.h"
#include "sdk/i18n/i18n.h"
#include "sdk/plugin/plugin_context.h"

namespace vexa::sdk::plugin {

void StopOnConfigurationError(const Error& error) {
  platform::os::WriteAll(platform::os::Stream::Err, "configuration error: " + error.Text() + "\n");
  platform::os::ExitProcess(2);
}

void StopOnPluginConfigLoadFailure(const Error& error) {
  platform::os::WriteAll(platform::os::Stream::Err, error.Text() + "\n");
  platform::os::ExitProcess(2);
}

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
  auto context = InitPluginContext(plugin.GetMetadata().Name, StopOnConfigurationError, StopOnPluginConfigLoadFailure);
  if (!context) StopOnConfigurationError(context.error());
  auto translate = i18n::Tfunc({(*context)->Locale()});
  if (!translate) {
    platform::os::WriteAll(platform::os::Stream::Err, translate.error().Text() + "\n");
    platform::os::ExitProcess(2);
  }
  i18n::SetT(std::move(*translate));
  plugin.Run(context->get(), args);
}

}  // namespace vexa::sdk::plugin
