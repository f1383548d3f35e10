#include "plugin/commands/root.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "platform/text/text.h"
#include "plugin/commands/zanticzqxv1/zantic_group.h"

namespace vexa::plugin::commands {

using platform::cmdtree::Command;

namespace {

// Where a failed command becomes failure output.
void reportFailure(output::Utilities& utilities, const Error& error) {
  switch (error.kind) {
    case ErrorKind::kReported:  // the output is written; only the status is left
    case ErrorKind::kStopped:   // the frame's own words, which the process entry writes as they stand
      return;
    case ErrorKind::kUsage:
    case ErrorKind::kGeneral:
      (void)utilities.HandleError(error, "Error executing command");
      return;
    case ErrorKind::kConfiguration:
    case ErrorKind::kServiceAnswer:
    case ErrorKind::kLocalInput:
      // The command composed the whole text, context and cause.
      (void)utilities.HandleErrorMessageOnly(error, error.message);
      return;
  }
}

// Text that already fills the width comes back whole, never cut; the test also keeps the unsigned
// subtraction from wrapping. "ab" at width 5 gains three blanks.
std::string padRight(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Children that may be offered for a mistyped word: available ones whose name begins with it
// (ignoring case), in the order they were added.
std::vector<std::string> prefixSuggestions(const Command& command, const std::string& word) {
  // The typed word must be the beginning of the name, not the reverse: "lis" offers "list", but
  // "lists" does not.
  std::vector<std::string> names;
  for (const auto& child : command.Commands()) {
    if (child->IsAvailableCommand() &&
        platform::text::ToLower(child->Name()).starts_with(platform::text::ToLower(word))) {
      names.push_back(child->Name());
    }
  }
  return names;
}

// Wraps the tree's help function: a trailing word that is not a command is reported instead of
// showing help for its parent.
void rootHelpFunc(sdk::cirrane::terminal::UI& ui, Command& command, const std::vector<std::string>& args) {
  const auto defaultHelp = command.DefaultHelpFunc();
  // helpCommand calls help functions with an empty list, so a topic it has found ends here. The
  // test must stay ahead of args.back(), which is undefined on an empty vector.
  if (args.empty()) return defaultHelp(command, args);
  const std::string& word = args.back();
  // Only the last word is judged: the command's own name or a request for help is no mistake,
  // anything else is treated as mistyped.
  if (word == command.Name() || word == "help" || word == "-h" || word == "--help") {
    return defaultHelp(command, args);
  }
  ui.Failed("'" + word + "' is not a registered command. See 'cumulo " + getFullNamespace(command) + " help'.");
  if (const auto suggestions = prefixSuggestions(command, word); !suggestions.empty()) {
    ui.Say("Similar commands:\n\t" + platform::text::Join(suggestions, ", ") + "\n");
  }
}

std::unique_ptr<Command> helpCommand(Command& root) {
  auto help = std::make_unique<Command>();
  help->use = "help [command]";
  help->shortHelp = "Help about any command";
  help->longHelp = "Help provides help for any command in the application.\nSimply type " + root.Name() +
                   " help [path to command] for full details.";
  // The action keeps a reference to root, which is a member of CommandTree, so that object must
  // stay at one address; processTree holds it by pointer.
  help->action = [&root](Command& self, const std::vector<std::string>& words) -> Result<void> {
    auto found = root.Find(words);
    if (!found) {
      // The words foo and bar are shown as [`foo` `bar`]. The action still returns success, so an
      // unknown topic does not reach reportFailure.
      std::string topic = "[";
      for (size_t i = 0; i < words.size(); ++i) topic += (i ? " `" : "`") + words[i] + "`";
      topic += "]";
      self.ErrStream() << "Unknown help topic " << topic << "\n" << root.UsageString();
      return {};
    }
    found->first->GetHelpFunc()(*found->first, {});
    return {};
  };
  return help;
}

}  // namespace

// Measures whatever commands it is given, available or not; an empty list gives 2. With a longest
// name of 6 the width is 8, and RenderUsage adds one more blank before the description.
size_t getNameAndAliasPadding(const std::vector<const Command*>& commands) {
  size_t longest = 0;
  for (const Command* c : commands) longest = std::max(longest, c->NameAndAliases().size());
  return longest + 2;
}

std::string getFullNamespace(const Command& command) {
  return command.CommandPath();
}

std::string RenderHelp(const Command& command) {
  // What is left is a pure help topic: its long text is shown, or the short one if there is none,
  // ending in exactly one line break.
  if (command.Runnable() || command.HasSubCommands()) return command.UsageString();
  return std::string(platform::text::TrimRight(command.longHelp.empty() ? command.shortHelp : command.longHelp)) + "\n";
}

// Each optional section brings its own blank line in front and leaves no line break behind, so
// sections can be absent without leaving gaps. Flag listings are trimmed for the same reason.
std::string RenderUsage(const Command& c) {
  std::string out = "NAME:\n  " + c.Name() + " - " + c.shortHelp + "\n\nUSAGE:\n  cumulo ";
  // The use line already starts with the command's own name, as in "help [command]", so only the
  // parent's path goes before it.
  if (c.HasParent()) out += c.Parent()->CommandPath() + " ";
  out += c.use;
  if (!c.aliases.empty()) out += "\n\nALIASES:\n  " + c.NameAndAliases();
  if (!c.example.empty()) out += "\n\nEXAMPLES:\n" + c.example;
  if (c.HasAvailableSubCommands()) {
    const auto children = c.SortedCommands();
    const size_t width = getNameAndAliasPadding(children);
    out += "\n\nCOMMANDS:";
    for (const Command* child : children) {
      if (child->IsAvailableCommand())
        out += "\n  " + padRight(child->NameAndAliases(), width) + " " + child->shortHelp;
    }
  }
  if (const auto local = c.LocalFlags(); !local.Empty()) {
    out += "\n\nFLAGS:\n" + std::string(platform::text::TrimRight(local.FlagUsages()));
  }
  if (const auto inherited = c.InheritedFlags(); !inherited.Empty()) {
    out += "\n\nGLOBAL FLAGS:\n" + std::string(platform::text::TrimRight(inherited.FlagUsages()));
  }
  if (c.HasHelpSubCommands()) {
    std::vector<const Command*> topics;
    // The first line can be padded only once the longest path is known, so topics are collected
    // and measured before any is written.
    size_t width = 0;
    for (const Command* child : c.SortedCommands()) {
      if (child->IsAdditionalHelpTopicCommand()) {
        topics.push_back(child);
        width = std::max(width, child->CommandPath().size());
      }
    }
    out += "\n\nADDITIONAL HELP TOPICS:";
    for (const Command* t : topics) out += "\n  " + padRight(t->CommandPath(), width) + " " + t->shortHelp;
  }
  if (c.HasAvailableSubCommands()) {
    out += "\n\nUse \"cumulo " + c.CommandPath() + " service-command --help\" for more information about a command.";
  }
  return out + "\n";
}

CommandTree::CommandTree(std::istream& in, std::ostream& out, std::ostream& err, platform::http::BodyLimit maxAnswer)
    : ui_(std::make_unique<sdk::cirrane::terminal::TerminalUI>(in, out, err)),
      utils_(std::make_unique<output::Utils>(*ui_)),
      context_(std::make_unique<zanticzqxv1::CommandContext>(*utils_)) {
  context_->maxAnswer = std::move(maxAnswer);
  Command& root = root_;
  root.use = "vexa [command] [options]";
  root.shortHelp = "Manage Vexalis";
  root.longHelp = "Commands to manage Vexalis";
  root.silenceErrors = true;
  root.SetOut(&out);
  root.SetErr(&err);

  root.AddCommand(zanticzqxv1::GetZanticZqxV1Command(*context_));
  root.AddCommand(helpCommand(root));
  root.SortCommands();
  for (const auto& child : root.Commands()) {
    if (child->Name() == "help") child->hidden = true;
  }
  root.PersistentFlags().Bool(&helpFlag_, "help", "h", false, "Show help.");
  root.SetHelpRenderer(RenderHelp);
  root.SetUsageRenderer(RenderUsage);
  root.SetHelpFunc(
      [&ui = *ui_](Command& command, const std::vector<std::string>& args) { rootHelpFunc(ui, command, args); });
}

std::unique_ptr<CommandTree> Init(std::istream& in, std::ostream& out, std::ostream& err,
                                  platform::http::BodyLimit maxAnswer) {
  return std::make_unique<CommandTree>(in, out, err, std::move(maxAnswer));
}

Result<void> CommandTree::Execute(const std::vector<std::string>& args) {
  return root_.Execute(args);
}

void CommandTree::ReportFailure(const Error& failure) {
  reportFailure(*utils_, failure);
}

sdk::plugin::Command getPluginCommand(const Command& command) {
  sdk::plugin::Command record;
  record.Namespace = command.Root().Name();
  record.Name = command.Name();
  if (!command.aliases.empty()) record.Aliases = command.aliases;
  record.Description = command.shortHelp;
  // This is the raw use line, not the text RenderUsage produces.
  record.Usage = command.use;
  return record;
}

std::vector<sdk::plugin::Command> GetCommands(Command& root) {
  if (!root.CommandsSorted()) root.SortCommands();
  std::vector<sdk::plugin::Command> records;
  for (const auto& child : root.Commands()) records.push_back(getPluginCommand(*child));
  return records;
}

}  // namespace vexa::plugin::commands
