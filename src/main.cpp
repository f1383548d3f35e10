// Process entry: the host starts the plugin with "SendMetadata" or with the user's command words.
// The one place that ends the process: with the outcome of the run, or at once with status 2 when
// the host's configuration fails deep inside the frame.
#include <iostream>
#include <string>
#include <vector>

#include "core/answer_limit.h"
#include "licenses.h"
#include "platform/os/args.h"
#include "platform/os/console.h"
#include "platform/os/exit.h"
#include "plugin/vexa_plugin.h"
#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/console_text.h"
#include "sdk/plugin/start.h"

namespace {

[[noreturn]] void stop(const std::string& text) {
  vexa::platform::os::WriteAll(vexa::platform::os::Stream::Err, text + "\n");
  vexa::platform::os::ExitProcess(2);
}

}  // namespace

int main(int argc, char** argv) {
  vexa::platform::os::IgnoreBrokenPipe();
  vexa::platform::os::InitStandardStreams();
  vexa::sdk::cirrane::terminal::InitTerminal();
  vexa::sdk::cirrane::terminal::InitConsoleText();

  const vexa::plugin::RunContext run{.in = std::cin,
                                     .out = vexa::sdk::cirrane::terminal::Output(),
                                     .err = vexa::sdk::cirrane::terminal::ErrOutput(),
                                     .maxAnswer = vexa::core::AnswerLimitFromEnvironment()};
  const vexa::sdk::plugin::Stops stops{
      .onConfigurationError = [](const vexa::Error& error) { stop(vexa::sdk::plugin::ConfigurationErrorText(error)); },
      .onPluginConfigLoadFailure =
          [](const vexa::Error& error) { stop(vexa::sdk::plugin::PluginConfigLoadFailureText(error)); },
  };
  const std::vector<std::string> args = vexa::platform::os::CommandLineArgs(argc, argv);
  if (auto status = vexa::RunLicensesEntry(args)) vexa::platform::os::ExitProcess(*status);
  vexa::plugin::VexaPlugin plugin(run);
  const vexa::Result<void> outcome = vexa::sdk::plugin::StartWithArgs(plugin, args, stops);
  if (outcome) vexa::platform::os::ExitProcess(0);
  const vexa::Error& failure = outcome.error();
  if (failure.kind == vexa::ErrorKind::kStopped) stop(failure.message);
  plugin.ReportFailure(failure);
  vexa::platform::os::ExitProcess(vexa::sdk::plugin::ExitStatus(failure));
}
