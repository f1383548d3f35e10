// A tree of commands: each has a use line, help texts, aliases, its own and inherited flags, and
// either an action or children. Execute finds the command named by the leading words (exact
// name or alias, never a prefix), parses its flags, checks required flags and runs it.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/cmdtree/flags.h"
#include "platform/result.h"

namespace vexa::platform::cmdtree {

class Command;

using Action = std::function<Result<void>(Command& command, const std::vector<std::string>& args)>;
// Called with the command and the whole argument list of the run.
using HelpFunc = std::function<void(Command& command, const std::vector<std::string>& args)>;
// Renders a help or usage text for the command.
using Renderer = std::function<std::string(const Command& command)>;
// Checks the words left after flag parsing (`positional`); `flagArgs` are the words after the
// command's path as given, for messages that point at where a word stood.
using ArgsValidator = std::function<Result<void>(const Command& command, const std::vector<std::string>& positional,
                                                 const std::vector<std::string>& flagArgs)>;

class Command {
 public:
  Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  std::string use;  // use line; its first word is the name
  std::string shortHelp;
  std::string longHelp;
  std::string example;
  std::vector<std::string> aliases;
  std::string deprecated;  // non-empty marks the command deprecated
  bool hidden = false;
  Action action;               // empty: the command is not runnable
  ArgsValidator args;          // empty: any words are accepted and handed to the action
  bool silenceErrors = false;  // the tree never prints the error itself
  bool silenceUsage = false;   // no usage text after flag errors

  std::string Name() const;
  // Name followed by the aliases, joined by ", ".
  std::string NameAndAliases() const;
  // Names from the root down to this command, joined by spaces.
  std::string CommandPath() const;
  Command* Parent() const { return parent_; }
  bool HasParent() const { return parent_ != nullptr; }
  Command& Root();
  const Command& Root() const;

  Command& AddCommand(std::unique_ptr<Command> child);
  // Children in the order they were added (or sorted, after SortCommands).
  const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  // Children in order of names, without changing the stored order.
  std::vector<const Command*> SortedCommands() const;
  void SortCommands();
  bool CommandsSorted() const { return sorted_; }

  bool Runnable() const { return static_cast<bool>(action); }
  bool HasSubCommands() const { return !children_.empty(); }
  // Not hidden, not deprecated, and runnable or with available children.
  bool IsAvailableCommand() const;
  bool HasAvailableSubCommands() const;
  // A command with neither action nor children.
  bool IsAdditionalHelpTopicCommand() const;
  bool HasHelpSubCommands() const;

  // Flags defined on this command only, and persistent flags that descendants inherit.
  FlagSet& Flags() { return flags_; }
  FlagSet& PersistentFlags() { return persistentFlags_; }
  const FlagSet& Flags() const { return flags_; }
  const FlagSet& PersistentFlags() const { return persistentFlags_; }
  // This command's flags and persistent flags (what help lists as its own).
  FlagSet LocalFlags() const;
  // Persistent flags of the ancestors, the nearest definition of a name winning.
  FlagSet InheritedFlags() const;
  // Everything that parsing accepts for this command.
  FlagSet AllFlags() const;
  // Marks a flag (own or persistent) as required; false when there is no such flag.
  bool MarkFlagRequired(const std::string& name);

  // Help and usage: the nearest setting up the tree wins; the root falls back to defaults.
  void SetHelpFunc(HelpFunc fn) { helpFunc_ = std::move(fn); }
  void SetHelpRenderer(Renderer fn) { helpRenderer_ = std::move(fn); }
  void SetUsageRenderer(Renderer fn) { usageRenderer_ = std::move(fn); }
  HelpFunc GetHelpFunc() const;
  // The tree's default help function: the help text on the output stream.
  HelpFunc DefaultHelpFunc() const;
  std::string HelpString() const;
  std::string UsageString() const;

  // Output (help) and error (usage after errors) streams; inherited from the root.
  void SetOut(std::ostream* out) { out_ = out; }
  void SetErr(std::ostream* err) { err_ = err; }
  std::ostream& OutStream() const;
  std::ostream& ErrStream() const;

  // Names of available children within edit distance 2 (ignoring case) of the word, or that
  // begin with it.
  std::vector<std::string> SuggestionsFor(const std::string& word) const;

  // Finds the command that the leading words name; returns it with the arguments left for it.
  // An unknown first word below the root is an error; below a group it is left for the group.
  Result<std::pair<Command*, std::vector<std::string>>> Find(const std::vector<std::string>& args);

  // Runs the tree over args (from the root). Errors of the tree itself (an unknown command, a
  // flag that does not parse, a word the command refuses, a required flag not given) have the
  // kind kUsage; an action's error is handed on as the action returned it.
  Result<void> Execute(const std::vector<std::string>& args);

  // Flags of the command that ran: those set on the command line, in order of names.
  void VisitChangedFlags(const std::function<void(Flag&)>& fn) const;

 private:
  Command* findChild(const std::string& word) const;
  Result<void> run(const std::vector<std::string>& flagArgs, bool& wantsHelp);

  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  bool sorted_ = false;
  FlagSet flags_;
  FlagSet persistentFlags_;
  HelpFunc helpFunc_;
  Renderer helpRenderer_;
  Renderer usageRenderer_;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
};

// Case-insensitive Levenshtein distance.
size_t EditDistanceIgnoringCase(const std::string& a, const std::string& b);

}  // namespace vexa::platform::cmdtree
