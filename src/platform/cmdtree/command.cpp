/*
 * Finds, checks and runs the command that an argument list names, and renders its help and usage.
 * Execute starts at the root: Find walks down and returns the command with the arguments left for
 * it, run parses and checks those, and Execute then decides on help, error and usage output. Help
 * functions, renderers, streams and persistent flags are looked up through parent_, nearest first.
 * The flag sets built on the way borrow flags that the commands own, so a value parsed through one
 * set is seen through the next.
 */
#include "platform/cmdtree/command.h"
#include "platform/text/text.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace vexa::platform::cmdtree {

namespace {

// The tree's own layouts, used when the application installs none.
std::string defaultUsage(const Command& cmd) {
  std::string out = "Usage:\n  " + cmd.CommandPath();
  if (cmd.HasAvailableSubCommands()) out += " [command]";
  out += "\n";
  if (cmd.HasAvailableSubCommands()) {
    out += "\nAvailable Commands:\n";
    for (const Command* child : cmd.SortedCommands()) {
      if (child->IsAvailableCommand()) out += "  " + child->Name() + "  " + child->shortHelp + "\n";
    }
  }
  if (FlagSet local = cmd.LocalFlags(); local.HasAvailableFlags()) {
    out += "\nFlags:\n" + std::string(text::TrimRight(local.FlagUsages())) + "\n";
  }
  if (FlagSet inherited = cmd.InheritedFlags(); inherited.HasAvailableFlags()) {
    out += "\nGlobal Flags:\n" + std::string(text::TrimRight(inherited.FlagUsages())) + "\n";
  }
  return out;
}

std::string defaultHelp(const Command& cmd) {
  std::string out(text::TrimRight(cmd.longHelp.empty() ? cmd.shortHelp : cmd.longHelp));
  if (!out.empty()) out += "\n\n";
  // UsageString is called instead of defaultUsage, so an installed usage renderer also shapes the
  // default help.
  if (cmd.Runnable() || cmd.HasSubCommands()) out += cmd.UsageString();
  return out;
}

// Only the words that are not flags or flag values, for finding subcommands. A long flag without
// "=" that is not a known boolean takes the next word as its value; so does a lone shorthand.
std::vector<std::string> stripFlags(const std::vector<std::string>& args, const FlagSet& flags) {
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s == "--") break;
    const bool hasEq = s.find('=') != std::string::npos;
    if (s.starts_with("--") && !hasEq) {
      const Flag* flag = flags.Lookup(std::string_view(s).substr(2));
      // An unknown flag is taken to have a value, because a flag of a deeper command is not in
      // this set yet: "--name x list" gives just "list". Find calls again with the flags of each
      // command it reaches.
      if (flag == nullptr || flag->Type() != FlagType::Bool) ++i;
      continue;
    }
    if (s.starts_with("-") && !hasEq && s.size() == 2) {
      const Flag* flag = flags.LookupShorthand(s[1]);
      if (flag == nullptr || flag->Type() != FlagType::Bool) ++i;
      continue;
    }
    if (!s.empty() && s[0] != '-') words.push_back(s);
  }
  return words;
}

void removeFirst(std::vector<std::string>& args, const std::string& word) {
  auto it = std::ranges::find(args, word);
  if (it != args.end()) args.erase(it);
}

}  // namespace

size_t EditDistanceIgnoringCase(const std::string& a, const std::string& b) {
  auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  // One row of the distance table is enough: after round i, row[j] is the cost of turning the
  // first i characters of a into the first j of b. It starts as j insertions for an empty a.
  // "lsit" and "list" are 2 apart, since a swap costs two edits.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten: this value of the previous row is the diagonal for the
      // next j.
      const size_t above = row[j];
      const size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string Command::Name() const {
  const size_t space = use.find(' ');
  return space == std::string::npos ? use : use.substr(0, space);
}

std::string Command::NameAndAliases() const {
  std::string text = Name();
  for (const auto& alias : aliases) text += ", " + alias;
  return text;
}

std::string Command::CommandPath() const {
  return parent_ ? parent_->CommandPath() + " " + Name() : Name();
}

Command& Command::Root() { return parent_ ? parent_->Root() : *this; }
const Command& Command::Root() const { return parent_ ? parent_->Root() : *this; }

// The child must not be null. The returned reference stays valid as more children are added, since
// a growing vector moves only the pointers. Without parent_ the child would have no path prefix,
// inherited flags or shared streams.
Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  sorted_ = false;
  return *children_.back();
}

std::vector<const Command*> Command::SortedCommands() const {
  std::vector<const Command*> sorted;
  for (const auto& child : children_) sorted.push_back(child.get());
  std::ranges::stable_sort(sorted, {}, &Command::Name);
  return sorted;
}

void Command::SortCommands() {
  // This is the order findChild walks, so sorting can decide which child wins when one's alias
  // equals another's name.
  std::ranges::stable_sort(children_, {}, [](const auto& c) { return c->Name(); });
  sorted_ = true;
}

// Recurses through HasAvailableSubCommands: a group without an action is available only while one
// of its children is, so a group of hidden commands drops out of listings.
bool Command::IsAvailableCommand() const {
  if (hidden || !deprecated.empty()) return false;
  return Runnable() || HasAvailableSubCommands();
}

bool Command::HasAvailableSubCommands() const {
  return std::ranges::any_of(children_, [](const auto& c) { return c->IsAvailableCommand(); });
}

// Children count only when available, so a group without an action whose children are all hidden
// or deprecated is a topic too.
bool Command::IsAdditionalHelpTopicCommand() const {
  if (Runnable() || !deprecated.empty() || hidden) return false;
  return std::ranges::none_of(children_, [](const auto& c) { return c->IsAvailableCommand(); });
}

bool Command::HasHelpSubCommands() const {
  return std::ranges::any_of(children_, [](const auto& c) { return c->IsAdditionalHelpTopicCommand(); });
}

// The set borrows its flags and must not outlive this command. AddBorrowed keeps the first flag of
// a name, so flags_ wins over persistentFlags_.
FlagSet Command::LocalFlags() const {
  FlagSet set;
  for (Flag* f : flags_.Sorted()) set.AddBorrowed(f);
  for (Flag* f : persistentFlags_.Sorted()) set.AddBorrowed(f);
  return set;
}

FlagSet Command::InheritedFlags() const {
  FlagSet set;
  const FlagSet local = LocalFlags();
  // Going from the parent upward makes the nearest definition win, since AddBorrowed ignores a
  // name it already has. If parent and root both define "output", the parent's is kept; if this
  // command defines it, neither is.
  for (const Command* p = parent_; p != nullptr; p = p->parent_) {
    for (Flag* f : p->persistentFlags_.Sorted()) {
      if (local.Lookup(f->Name()) == nullptr) set.AddBorrowed(f);
    }
  }
  return set;
}

FlagSet Command::AllFlags() const {
  FlagSet set = LocalFlags();
  for (Flag* f : InheritedFlags().Sorted()) set.AddBorrowed(f);
  return set;
}

bool Command::MarkFlagRequired(const std::string& name) {
  Flag* flag = flags_.Lookup(name);
  if (flag == nullptr) flag = persistentFlags_.Lookup(name);
  if (flag == nullptr) return false;
  flag->SetRequired(true);
  return true;
}

HelpFunc Command::DefaultHelpFunc() const {
  return [](Command& cmd, const std::vector<std::string>&) { cmd.OutStream() << cmd.HelpString(); };
}

HelpFunc Command::GetHelpFunc() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->helpFunc_) return c->helpFunc_;
  }
  return DefaultHelpFunc();
}

std::string Command::HelpString() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    // The renderer may belong to an ancestor, but it is given this command, the one to describe.
    if (c->helpRenderer_) return c->helpRenderer_(*this);
  }
  return defaultHelp(*this);
}

std::string Command::UsageString() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->usageRenderer_) return c->usageRenderer_(*this);
  }
  return defaultUsage(*this);
}

std::ostream& Command::OutStream() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->out_) return *c->out_;
  }
  return std::cout;
}

std::ostream& Command::ErrStream() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->err_) return *c->err_;
  }
  return std::cerr;
}

std::vector<std::string> Command::SuggestionsFor(const std::string& word) const {
  std::vector<std::string> suggestions;
  for (const auto& child : children_) {
    if (!child->IsAvailableCommand()) continue;
    const bool close = EditDistanceIgnoringCase(word, child->Name()) <= 2;
    const bool prefix = text::ToLower(child->Name()).starts_with(text::ToLower(word));
    if (close || prefix) suggestions.push_back(child->Name());
  }
  return suggestions;
}

// Case matters here, unlike in SuggestionsFor, and hidden or deprecated commands are found too.
// The first match in stored order wins.
Command* Command::findChild(const std::string& word) const {
  for (const auto& child : children_) {
    if (child->Name() == word || std::ranges::find(child->aliases, word) != child->aliases.end()) {
      return child.get();
    }
  }
  return nullptr;
}

Result<std::pair<Command*, std::vector<std::string>>> Command::Find(const std::vector<std::string>& args) {
  Command* cmd = this;
  std::vector<std::string> rest = args;
  while (true) {
    // Worked out anew for each command reached, because its flags decide which words are values.
    // For "group list --name x", with --name a text flag, the rounds take "group", then "list",
    // and stop with "--name x" left over.
    const std::vector<std::string> words = stripFlags(rest, cmd->AllFlags());
    if (words.empty()) break;
    Command* child = cmd->findChild(words.front());
    if (child == nullptr) break;
    removeFirst(rest, words.front());
    cmd = child;
  }
  // Only a root with children refuses leftover words, even if it has an action of its own. A
  // deeper command gets them in run, where its args validator can judge them.
  if (!cmd->HasParent() && cmd->HasSubCommands()) {
    const std::vector<std::string> words = stripFlags(rest, cmd->AllFlags());
    if (!words.empty()) {
      std::string suggestions;
      for (const auto& name : cmd->SuggestionsFor(words.front())) suggestions += "\t" + name + "\n";
      if (!suggestions.empty()) suggestions = "\n\nDid you mean this?\n" + suggestions;
      return Fail("unknown command \"" + words.front() + "\" for \"" + cmd->CommandPath() + "\"" + suggestions);
    }
  }
  return std::pair{cmd, std::move(rest)};
}

Result<void> Command::run(const std::vector<std::string>& flagArgs, bool& wantsHelp) {
  const FlagSet all = AllFlags();
  auto positional = ParseFlags(all, flagArgs);
  if (!positional) return Fail(positional.error().message, ErrorKind::kUsage);
  // Help comes before the argument and required-flag checks, so it can be asked for on an
  // incomplete command line. A flag that does not parse still fails first.
  if (const Flag* help = all.Lookup("help"); help != nullptr && help->Value() == "true") {
    wantsHelp = true;
    return {};
  }
  if (!Runnable()) {
    wantsHelp = true;
    return {};
  }
  if (args) {
    if (auto accepted = args(*this, *positional, flagArgs); !accepted) {
      return Fail(accepted.error().message, ErrorKind::kUsage);
    }
  }
  std::string missing;
  for (const Flag* flag : all.Sorted()) {
    // Changed is tested, not the value, so a default does not satisfy a required flag.
    if (flag->Required() && !flag->Changed()) {
      missing += (missing.empty() ? "" : "\", \"") + flag->Name();
    }
  }
  if (!missing.empty()) return Fail("required flag(s) \"" + missing + "\" not set", ErrorKind::kUsage);
  return action(*this, *positional);
}

Result<void> Command::Execute(const std::vector<std::string>& args) {
  // Starts at the root whichever command it is called on, so args must hold the whole path below
  // the root.
  Command& root = Root();
  auto found = root.Find(args);
  if (!found) {
    if (!root.silenceErrors) root.ErrStream() << "Error: " << found.error().message << "\n";
    return Fail(found.error().message, ErrorKind::kUsage);
  }
  Command& cmd = *found->first;
  bool wantsHelp = false;
  auto result = cmd.run(found->second, wantsHelp);
  if (wantsHelp) {
    // Help gets the full args, not the leftover ones, and counts as success, also for a group
    // called without a subcommand.
    cmd.GetHelpFunc()(cmd, args);
    return {};
  }
  // Only an error of the tree itself (the command line did not fit) is followed by the usage;
  // an action's own failure is the action's to report.
  if (!result && result.error().kind == ErrorKind::kUsage) {
    if (!cmd.silenceErrors && !root.silenceErrors) cmd.ErrStream() << "Error: " << result.error().message << "\n";
    if (!cmd.silenceUsage && !root.silenceUsage) cmd.ErrStream() << cmd.UsageString() << "\n";
  }
  return result;
}

void Command::VisitChangedFlags(const std::function<void(Flag&)>& fn) const { AllFlags().Visit(fn); }

}  // namespace vexa::platform::cmdtree
