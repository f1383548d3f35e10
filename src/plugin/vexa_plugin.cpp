#include "plugin/vexa_plugin.h"

#include "platform/http/trace.h"
#include "plugin/commands/zanticzqxv1/zantic_group.h"
#include "sdk/plugin/plugin_context.h"

namespace vexa::plugin {

VexaPlugin::VexaPlugin(const RunContext& run)
    : err_(run.err), tree_(commands::Init(run.in, run.out, run.err, run.maxAnswer)) {}

sdk::plugin::PluginMetadata VexaPlugin::GetMetadata() {
  sdk::plugin::PluginMetadata metadata;
  metadata.Name = "vexa";
  metadata.Version = {0, 0, 5};
  metadata.MinCliVersion = {0, 0, 1};
  metadata.Namespaces = std::vector<sdk::plugin::Namespace>{
      {.ParentName = "", .Name = "vexa", .Aliases = std::nullopt, .Description = "Manage Vexalis", .Stage = ""}};
  metadata.Commands = commands::GetCommands(tree_->Root());
  return metadata;
}

Result<void> VexaPlugin::Run(sdk::plugin::PluginContext* context, const std::vector<std::string>& args) {
  if (context != nullptr) {
    // A trace that cannot be written is no reason to stop the command; it is reported on
    // standard error, where the trace would have gone, so that standard output stays clean.
    if (auto trace = platform::http::OpenTrace(context->Trace())) {
      tree_->Context().trace = std::move(*trace);
    } else {
      err_ << "The HTTP trace cannot be written: " << trace.error().Text() << "\n";
    }
  }
  return tree_->Execute(args);
}

void VexaPlugin::ReportFailure(const Error& failure) {
  tree_->ReportFailure(failure);
}

}  // namespace vexa::plugin
