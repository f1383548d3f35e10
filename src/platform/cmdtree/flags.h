// Typed command-line flags and flag sets: long names, optional one-letter shorthands, text and
// boolean values bound to caller-owned variables.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vexa::platform::cmdtree {

enum class FlagType { String, Bool };

class Flag {
 public:
  Flag(std::string name, std::string shorthand, std::string usage, FlagType type, std::string* stringTarget,
       bool* boolTarget, std::string defaultValue);

  const std::string& Name() const { return name_; }
  const std::string& Shorthand() const { return shorthand_; }
  const std::string& Usage() const { return usage_; }
  FlagType Type() const { return type_; }
  // The default as text ("table", "false").
  const std::string& DefaultValue() const { return default_; }
  // The current value as text.
  std::string Value() const;
  // True once the flag was given on the command line.
  bool Changed() const { return changed_; }
  bool Hidden() const { return hidden_; }
  void SetHidden(bool hidden) { hidden_ = hidden; }
  bool Required() const { return required_; }
  void SetRequired(bool required) { required_ = required; }

  // Parses and stores a value; marks the flag as changed.
  Result<void> Set(std::string_view value);
  // Called with the text of each value that Set stores, after it is stored: for a value that is
  // read once into another form (a compiled query).
  Flag& OnSet(std::function<void(std::string_view)> hook) {
    onSet_ = std::move(hook);
    return *this;
  }
  // The type word shown in listings ("string"; none for booleans).
  std::string TypeWord() const;
  // Whether the default differs from the zero value of the type (so listings show it).
  bool DefaultIsZero() const;

 private:
  std::string name_, shorthand_, usage_;
  FlagType type_;
  std::string* stringTarget_;
  bool* boolTarget_;
  std::string default_;
  bool changed_ = false;
  bool hidden_ = false;
  bool required_ = false;
  std::function<void(std::string_view)> onSet_;
};

// Parses the boolean spellings accepted on command lines: 1 t T TRUE true True, 0 f F FALSE
// false False.
Result<bool> ParseBool(std::string_view text);

// An ordered collection of flags. Flags are owned by the set that defined them; a merged view
// (a command's own flags plus the ones it inherits) holds borrowed pointers.
class FlagSet {
 public:
  // Defines a text flag bound to *target and sets *target to the default.
  Flag& String(std::string* target, std::string name, std::string shorthand, std::string defaultValue,
               std::string usage);
  // Defines a boolean flag bound to *target and sets *target to the default.
  Flag& Bool(bool* target, std::string name, std::string shorthand, bool defaultValue, std::string usage);

  // Adds a flag defined elsewhere (for merged views); a name already present is kept.
  void AddBorrowed(Flag* flag);

  Flag* Lookup(std::string_view name) const;
  Flag* LookupShorthand(char shorthand) const;
  bool Empty() const { return flags_.empty(); }
  bool HasAvailableFlags() const;

  // Every flag, in order of names.
  std::vector<Flag*> Sorted() const;
  // Calls fn for each flag that was set on the command line, in order of names.
  void Visit(const std::function<void(Flag&)>& fn) const;

  // The listing of help: one line per visible flag, in order of names, help texts aligned three
  // spaces after the longest left part.
  std::string FlagUsages() const;

 private:
  std::vector<std::unique_ptr<Flag>> owned_;
  std::vector<Flag*> flags_;
  std::map<std::string, Flag*, std::less<>> byName_;
};

// Parses args against the flags; returns the positional arguments in order. "--" ends flag
// parsing; a lone "-" is positional.
Result<std::vector<std::string>> ParseFlags(const FlagSet& flags, const std::vector<std::string>& args);

}  // namespace vexa::platform::cmdtree
