// Process entry: the host starts the plugin with "SendMetadata" or with the user's command words.
#include <iostream>

#include "core/answer_limit.h"
#include "platform/os/args.h"
#include "platform/os/console.h"
#include "platform/os/exit.h"
#include "plugin/commands/root.h"
#include "plugin/vexa_plugin.h"
#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/console_text.h"
#include "sdk/plugin/start.h"

// The setup calls run before the plugin object exists, and SetProcessArgs must come before
// StartWithArgs, which takes its arguments from ProcessArgs().
int main(int argc, char** argv) {
  vexa::platform::os::IgnoreBrokenPipe();
  vexa::platform::os::InitStandardStreams();
  vexa::platform::os::SetProcessArgs(argc, argv);
  vexa::core::ApplyAnswerLimitFromEnvironment();
  vexa::sdk::cirrane::terminal::InitTerminal();
  vexa::sdk::cirrane::terminal::InitConsoleText();

  vexa::plugin::commands::Init();
  vexa::plugin::VexaPlugin plugin;
  vexa::sdk::plugin::StartWithArgs(plugin, vexa::platform::os::ProcessArgs());
  // Reached when StartWithArgs returns, so a failing run must exit earlier with its own status, as
  // Utils::Exit does with 1.
  vexa::platform::os::ExitProcess(0);
}
