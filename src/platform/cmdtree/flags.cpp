/*
 * Binds named flags to variables of the caller and fills them from an argument list. ParseFlags
 * sends each flag-like argument to parseLong or parseShort, which look the flag up and pass its
 * text through setValue to Flag::Set, where it is converted and written to the bound variable.
 * Values are stored as they are met, so those before a failing argument stay set. A merged set
 * shares Flag objects with the sets that own them, and those owners must outlive it.
 */
#include "platform/cmdtree/flags.h"

#include <algorithm>

namespace vexa::platform::cmdtree {

// Only the target that fits the type is used; the other may be null. Targets are not owned and
// must outlive the flag.
Flag::Flag(std::string name, std::string shorthand, std::string usage, FlagType type, std::string* stringTarget,
           bool* boolTarget, std::string defaultValue)
    : name_(std::move(name)),
      shorthand_(std::move(shorthand)),
      usage_(std::move(usage)),
      type_(type),
      stringTarget_(stringTarget),
      boolTarget_(boolTarget),
      default_(std::move(defaultValue)) {}

std::string Flag::Value() const {
  switch (type_) {
    case FlagType::String:
      return *stringTarget_;
    case FlagType::Bool:
      return *boolTarget_ ? "true" : "false";
  }
  return {};
}

Result<bool> ParseBool(std::string_view text) {
  static constexpr std::string_view truths[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view falsehoods[] = {"0", "f", "F", "FALSE", "false", "False"};
  if (std::ranges::find(truths, text) != std::end(truths)) return true;
  if (std::ranges::find(falsehoods, text) != std::end(falsehoods)) return false;
  return Fail("strconv.ParseBool: parsing \"" + std::string(text) + "\": invalid syntax");
}

Result<void> Flag::Set(std::string_view value) {
  switch (type_) {
    case FlagType::String:
      *stringTarget_ = std::string(value);
      break;
    case FlagType::Bool: {
      auto parsed = ParseBool(value);
      // A bad boolean leaves the variable and changed_ as they were and does not reach the hook.
      if (!parsed) return std::unexpected(parsed.error());
      *boolTarget_ = *parsed;
      break;
    }
  }
  // Set even when the value equals the default: Changed means given, not different. Nothing in
  // this class clears it again.
  changed_ = true;
  if (onSet_) onSet_(value);
  return {};
}

std::string Flag::TypeWord() const {
  switch (type_) {
    case FlagType::String:
      return "string";
    case FlagType::Bool:
      return "";
  }
  return {};
}

bool Flag::DefaultIsZero() const {
  switch (type_) {
    case FlagType::String:
      return default_.empty();
    case FlagType::Bool:
      return default_ == "false";
  }
  return true;
}

Flag& FlagSet::String(std::string* target, std::string name, std::string shorthand, std::string defaultValue,
                      std::string usage) {
  *target = defaultValue;
  // The flag sits behind a unique_ptr so that pointers to it, here and in merged sets, stay valid
  // as owned_ grows.
  owned_.push_back(std::make_unique<Flag>(std::move(name), std::move(shorthand), std::move(usage), FlagType::String,
                                          target, nullptr, std::move(defaultValue)));
  AddBorrowed(owned_.back().get());
  return *owned_.back();
}

Flag& FlagSet::Bool(bool* target, std::string name, std::string shorthand, bool defaultValue, std::string usage) {
  *target = defaultValue;
  owned_.push_back(std::make_unique<Flag>(std::move(name), std::move(shorthand), std::move(usage), FlagType::Bool,
                                          nullptr, target, defaultValue ? "true" : "false"));
  AddBorrowed(owned_.back().get());
  return *owned_.back();
}

// The first flag of a name wins silently; merged views rely on this by adding the nearest flags
// first.
void FlagSet::AddBorrowed(Flag* flag) {
  if (byName_.contains(flag->Name())) return;
  byName_.emplace(flag->Name(), flag);
  flags_.push_back(flag);
}

Flag* FlagSet::Lookup(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// Searches in the order added, so in a command's merged set its own shorthand wins over an
// inherited one.
Flag* FlagSet::LookupShorthand(char shorthand) const {
  for (Flag* flag : flags_) {
    if (flag->Shorthand().size() == 1 && flag->Shorthand()[0] == shorthand) return flag;
  }
  return nullptr;
}

bool FlagSet::HasAvailableFlags() const {
  return std::ranges::any_of(flags_, [](const Flag* f) { return !f->Hidden(); });
}

std::vector<Flag*> FlagSet::Sorted() const {
  std::vector<Flag*> sorted;
  sorted.reserve(byName_.size());
  for (const auto& entry : byName_) sorted.push_back(entry.second);
  return sorted;
}

void FlagSet::Visit(const std::function<void(Flag&)>& fn) const {
  for (Flag* flag : Sorted()) {
    if (flag->Changed()) fn(*flag);
  }
}

std::string FlagSet::FlagUsages() const {
  std::vector<std::pair<std::string, const Flag*>> lines;
  size_t widest = 0;
  for (const Flag* flag : Sorted()) {
    if (flag->Hidden()) continue;
    // Both forms are eight characters wide before the name, so names line up with or without a
    // shorthand.
    std::string left =
        flag->Shorthand().empty() ? "      --" + flag->Name() : "  -" + flag->Shorthand() + ", --" + flag->Name();
    if (const std::string word = flag->TypeWord(); !word.empty()) left += " " + word;
    widest = std::max(widest, left.size());
    lines.emplace_back(std::move(left), flag);
  }
  std::string out;
  for (auto& [left, flag] : lines) {
    out += left;
    // The subtraction cannot wrap, since widest is the maximum. For "      --help" (12) and "  -o,
    // --output string" (21) the gaps are 12 and 3, so both usage texts start at column 24.
    out.append(widest - left.size() + 3, ' ');
    out += flag->Usage();
    if (!flag->DefaultIsZero()) {
      out += flag->Type() == FlagType::String ? " (default \"" + flag->DefaultValue() + "\")"
                                              : " (default " + flag->DefaultValue() + ")";
    }
    out += '\n';
  }
  return out;
}

namespace {

Result<void> needsArgument(std::string_view what) {
  return Fail("flag needs an argument: " + std::string(what));
}

std::string displayName(const Flag& flag) {
  return flag.Shorthand().empty() ? "--" + flag.Name() : "-" + flag.Shorthand() + ", --" + flag.Name();
}

Result<void> setValue(Flag& flag, std::string_view value) {
  auto set = flag.Set(value);
  if (!set) {
    return Fail("invalid argument \"" + std::string(value) + "\" for \"" + displayName(flag) +
                "\" flag: " + set.error().message);
  }
  return {};
}

// Long form: --name, --name=value, --name value.
Result<void> parseLong(const FlagSet& flags, const std::vector<std::string>& args, size_t& i) {
  const std::string_view body = std::string_view(args[i]).substr(2);
  if (body.empty() || body[0] == '-' || body[0] == '=') return Fail("bad flag syntax: " + args[i]);
  // Without "=" eq is npos and the name is the whole body. Otherwise only the first "=" splits:
  // "--query=a=b" gives the value "a=b".
  const size_t eq = body.find('=');
  const std::string_view name = body.substr(0, eq);
  Flag* flag = flags.Lookup(name);
  if (flag == nullptr) return Fail("unknown flag: --" + std::string(name));
  if (eq != std::string_view::npos) return setValue(*flag, body.substr(eq + 1));
  // A boolean never takes the next word: in "--force false", false stays positional. stripFlags in
  // the command tree follows the same rule, and the two must agree.
  if (flag->Type() == FlagType::Bool) return setValue(*flag, "true");
  if (i + 1 >= args.size()) return needsArgument(args[i]);
  // Moving the caller's i past the value keeps it from being read again as an argument. The value
  // may itself begin with "-".
  return setValue(*flag, args[++i]);
}

// Shorthand form: -j value, -jvalue, -j=value, and runs of boolean shorthands such as -hv.
Result<void> parseShort(const FlagSet& flags, const std::vector<std::string>& args, size_t& i) {
  const std::string_view shorthands = std::string_view(args[i]).substr(1);
  // With h boolean and o text, "-hofile" sets h to true and then o to "file": a boolean lets the
  // run go on, a text flag ends it.
  for (size_t k = 0; k < shorthands.size(); ++k) {
    const char c = shorthands[k];
    Flag* flag = flags.LookupShorthand(c);
    if (flag == nullptr) {
      return Fail("unknown shorthand flag: '" + std::string(1, c) + "' in -" + std::string(shorthands));
    }
    const std::string_view rest = shorthands.substr(k + 1);
    // Tested before the type, so that "-v=false" can switch a boolean off and "-j=x" stores x
    // without the "=".
    if (!rest.empty() && rest[0] == '=') return setValue(*flag, rest.substr(1));
    if (flag->Type() == FlagType::Bool) {
      if (auto set = setValue(*flag, "true"); !set) return set;
      continue;
    }
    if (!rest.empty()) return setValue(*flag, rest);
    if (i + 1 >= args.size()) {
      return needsArgument("'" + std::string(1, c) + "' in -" + std::string(shorthands));
    }
    return setValue(*flag, args[++i]);
  }
  return {};
}

}  // namespace

Result<std::vector<std::string>> ParseFlags(const FlagSet& flags, const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    // Must come before parseLong, which refuses an empty name as bad syntax.
    if (arg == "--") {
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    auto parsed = arg[1] == '-' ? parseLong(flags, args, i) : parseShort(flags, args, i);
    if (!parsed) return std::unexpected(parsed.error());
  }
  return positional;
}

}  // namespace vexa::platform::cmdtree
