#include "sdk/plugin/start.h"

#include "platform/os/console.h"
#include "sdk/cirrane/version.h"
#include "sdk/i18n/i18n.h"
#include "sdk/plugin/plugin_context.h"

namespace vexa::sdk::plugin {

std::string ConfigurationErrorText(const Error& error) {
  return "configuration error: " + error.Text();
}

std::string PluginConfigLoadFailureText(const Error& error) {
  return error.Text();
}

int ExitStatus(const Error& failure) {
  return failure.kind == ErrorKind::kStopped ? 2 : 1;
}

Result<void> StartWithArgs(Plugin& plugin, const std::vector<std::string>& args, const Stops& stops) {
  if (args.size() == 1 && args[0] == "SendMetadata") {
    PluginMetadata metadata = plugin.GetMetadata();
    const auto kit = cirrane::CurrentVersion();  // the answer names the kit the plugin was built with
    metadata.SDKVersion = {kit.Major, kit.Minor, kit.Build};
    platform::os::WriteAll(platform::os::Stream::Out, ToJSON(metadata));
    return {};
  }
  // The host's configuration decides the language of the frame's words.
  auto context =
      InitPluginContext(plugin.GetMetadata().Name, stops.onConfigurationError, stops.onPluginConfigLoadFailure);
  if (!context) return Fail(ConfigurationErrorText(context.error()), ErrorKind::kStopped);
  auto translate = i18n::Tfunc({(*context)->Locale()});
  if (!translate) return Fail(translate.error().Text(), ErrorKind::kStopped);
  i18n::SetT(std::move(*translate));
  return plugin.Run(context->get(), args);
}

}  // namespace vexa::sdk::plugin
