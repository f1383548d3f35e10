// The records that describe the plugin to the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/cirrane/version.h"

namespace vexa::sdk::plugin {

// "Major.Minor.Build", 0.0.0 included.
using VersionType = cirrane::VersionNumbers<false>;

using Stage = std::string;
// Absent lists are written as null, present ones as arrays.
using OptionalList = std::optional<std::vector<std::string>>;

struct Namespace {
  std::string ParentName;
  std::string Name;
  OptionalList Aliases;
  std::string Description;
  plugin::Stage Stage;
  std::vector<std::string> NameAndAliases() const;
};

struct Flag {
  std::string Name;
  std::string Description;
  bool HasValue = false;
  bool Hidden = false;
};

struct Command {
  std::string Namespace;
  std::string Name;
  std::string Alias;
  OptionalList Aliases;
  std::string Description;
  std::string Usage;
  std::optional<std::vector<Flag>> Flags;
  bool Hidden = false;
  plugin::Stage Stage;
  // Name and aliases; a lone Alias stands in for an empty Aliases list.
  std::vector<std::string> NameAndAliases() const;
};

struct PluginMetadata {
  std::string Name;
  OptionalList Aliases;
  VersionType Version;
  VersionType MinCliVersion;
  std::optional<std::vector<Namespace>> Namespaces;
  std::optional<std::vector<Command>> Commands;
  VersionType SDKVersion;
  bool DelegateBashCompletion = false;
  std::vector<std::string> NameAndAliases() const;
};

// The compact JSON form sent to the host: keys in declaration order, no white space, no trailing
// line break.
std::string ToJSON(const PluginMetadata& metadata);

}  // namespace vexa::sdk::plugin
