// The root command "vexa": the command tree, its help output and the catalogue for the host.
#pragma once

#include <string>
#include <vector>

#include "platform/cmdtree/command.h"
#include "platform/http/trace.h"
#include "sdk/cirrane/terminal/ui.h"
#include "sdk/plugin/metadata.h"
#include "utils/utils.h"

namespace vexa::plugin::commands {

// Builds the whole tree once at start-up.
void Init();
// Runs the tree over the process arguments. A failed command is reported here, the only place
// that does so, and ends the process with status 1.
void Execute();
// Hands the run's HTTP trace to the commands that send requests; called once before Execute.
void SetTrace(std::shared_ptr<platform::http::Trace> trace);
// Metadata records of the root's children, in order of names (hidden ones included).
std::vector<sdk::plugin::Command> GetCommands();

sdk::plugin::Command getPluginCommand(const platform::cmdtree::Command& command);
// Names from the root down, joined by spaces ("vexa zantic").
std::string getFullNamespace(const platform::cmdtree::Command& command);
// Longest name-and-aliases text among the commands, plus 2.
size_t getNameAndAliasPadding(const std::vector<const platform::cmdtree::Command*>& commands);

// The help and usage layouts of every command of the plugin.
std::string RenderHelp(const platform::cmdtree::Command& command);
std::string RenderUsage(const platform::cmdtree::Command& command);

}  // namespace vexa::plugin::commands
