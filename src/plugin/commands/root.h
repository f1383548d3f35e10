// The root command "vexa": the command tree, its help output and the catalogue for the host.
#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "output/utilities.h"
#include "platform/cmdtree/command.h"
#include "platform/http/trace.h"
#include "plugin/commands/zanticzqxv1/zantic_group.h"
#include "sdk/cirrane/terminal/ui.h"
#include "sdk/plugin/metadata.h"

namespace vexa::plugin::commands {

// The command state of a run: the tree, the terminal UI over the given streams and the
// utilities over it, and the context that the zantic runners work on. The plugin builds the one a
// process uses over the streams that main hands it; tests build their own over string streams.
class CommandTree {
 public:
  CommandTree(std::istream& in, std::ostream& out, std::ostream& err, platform::http::BodyLimit maxAnswer = {});
  CommandTree(const CommandTree&) = delete;
  CommandTree& operator=(const CommandTree&) = delete;

  // Runs the tree over the words; a failed command comes back as a value, not yet reported.
  [[nodiscard]] Result<void> Execute(const std::vector<std::string>& args);
  // The failure output of a failed command, by its kind: the "FAILED" banner with the message, or
  // nothing more for one whose output is written already.
  void ReportFailure(const Error& failure);

  platform::cmdtree::Command& Root() { return root_; }
  zanticzqxv1::CommandContext& Context() { return *context_; }

 private:
  // Declared before the tree, whose flags and runners refer to them, so that they outlive it.
  std::unique_ptr<sdk::cirrane::terminal::TerminalUI> ui_;
  std::unique_ptr<output::Utils> utils_;
  std::unique_ptr<zanticzqxv1::CommandContext> context_;
  bool helpFlag_ = false;
  platform::cmdtree::Command root_;
};

// Builds the whole tree over the run's streams, once at start-up.
std::unique_ptr<CommandTree> Init(std::istream& in, std::ostream& out, std::ostream& err,
                                  platform::http::BodyLimit maxAnswer);
// Metadata records of the root's children, in order of names (hidden ones included).
std::vector<sdk::plugin::Command> GetCommands(platform::cmdtree::Command& root);

sdk::plugin::Command getPluginCommand(const platform::cmdtree::Command& command);
// Names from the root down, joined by spaces ("vexa zantic").
std::string getFullNamespace(const platform::cmdtree::Command& command);
// Longest name-and-aliases text among the commands, plus 2.
size_t getNameAndAliasPadding(const std::vector<const platform::cmdtree::Command*>& commands);

// The help and usage layouts of every command of the plugin.
std::string RenderHelp(const platform::cmdtree::Command& command);
std::string RenderUsage(const platform::cmdtree::Command& command);

}  // namespace vexa::plugin::commands
