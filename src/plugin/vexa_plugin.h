// The vexa plugin object.
#pragma once

#include <istream>
#include <memory>
#include <ostream>

#include "platform/http/transport.h"
#include "plugin/commands/root.h"
#include "sdk/plugin/plugin.h"

namespace vexa::plugin {

// What main hands the plugin for the run: the streams and the limits, set up once at start-up.
struct RunContext {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // The largest answer the service may send.
  platform::http::BodyLimit maxAnswer;
};

class VexaPlugin : public sdk::plugin::Plugin {
 public:
  // The command tree, over the run's streams.
  explicit VexaPlugin(const RunContext& run);

  sdk::plugin::PluginMetadata GetMetadata() override;
  // Runs the command tree over `args`, with the HTTP trace that the context asks for.
  Result<void> Run(sdk::plugin::PluginContext* context, const std::vector<std::string>& args) override;
  // Shows a failure that Run gave, as the command tree reports failures.
  void ReportFailure(const Error& failure);

 private:
  std::ostream& err_;
  std::unique_ptr<commands::CommandTree> tree_;
};

}  // namespace vexa::plugin
