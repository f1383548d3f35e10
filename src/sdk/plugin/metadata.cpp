/*
 * Builds the name lists and the JSON text that describe a plugin. ToJSON assembles one document
 * from small helpers, each turning a record into a JSON object, while arrayJSON applies them to
 * the optional lists; a single writer prints the result at the end. The ordered JSON type keeps
 * keys as inserted, so the order of entries in this code is the order of the output.
 */
#include "sdk/plugin/metadata.h"

#include <nlohmann/json.hpp>

#include "platform/json/json.h"

namespace vexa::sdk::plugin {
namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> nameFollowedBy(const std::string& name, const OptionalList& aliases) {
  // The name comes first even when it is empty, so the list has at least one entry.
  std::vector<std::string> list{name};
  if (aliases) list.insert(list.end(), aliases->begin(), aliases->end());
  return list;
}

Json listJSON(const OptionalList& list) {
  // Keeps absent and empty apart: no list gives null, an empty one gives [].
  if (!list) return nullptr;
  Json array = Json::array();
  for (const auto& item : *list) array.push_back(item);
  return array;
}

Json versionJSON(const VersionType& v) {
  // A brace list made up of pairs that each start with a text becomes an object, not an array.
  return Json{{"Major", v.Major}, {"Minor", v.Minor}, {"Build", v.Build}};
}

Json namespaceJSON(const Namespace& ns) {
  return Json{{"ParentName", ns.ParentName},
              {"Name", ns.Name},
              {"Aliases", listJSON(ns.Aliases)},
              {"Description", ns.Description},
              {"Stage", ns.Stage}};
}

Json flagJSON(const Flag& f) {
  return Json{{"Name", f.Name}, {"Description", f.Description}, {"HasValue", f.HasValue}, {"Hidden", f.Hidden}};
}

Json commandJSON(const Command& c) {
  // Stays null unless the command has a flag list, even an empty one.
  Json flags = nullptr;
  if (c.Flags) {
    flags = Json::array();
    for (const auto& f : *c.Flags) flags.push_back(flagJSON(f));
  }
  return Json{{"Namespace", c.Namespace},
              {"Name", c.Name},
              {"Alias", c.Alias},
              {"Aliases", listJSON(c.Aliases)},
              {"Description", c.Description},
              {"Usage", c.Usage},
              {"Flags", std::move(flags)},
              {"Hidden", c.Hidden},
              {"Stage", c.Stage}};
}

// Does for lists of records what listJSON does for texts, with the given function converting each
// element.
template <class T, class F>
Json arrayJSON(const std::optional<std::vector<T>>& list, F each) {
  if (!list) return nullptr;
  Json array = Json::array();
  for (const auto& item : *list) array.push_back(each(item));
  return array;
}

}  // namespace

std::vector<std::string> Namespace::NameAndAliases() const {
  return nameFollowedBy(Name, Aliases);
}

std::vector<std::string> PluginMetadata::NameAndAliases() const {
  return nameFollowedBy(Name, Aliases);
}

std::vector<std::string> Command::NameAndAliases() const {
  // Alias counts only when Aliases has no entries. Name "a" with Alias "b" gives a, b; with
  // Aliases holding "c" as well, the result is a, c.
  if ((!Aliases || Aliases->empty()) && !Alias.empty()) return {Name, Alias};
  return nameFollowedBy(Name, Aliases);
}

std::string ToJSON(const PluginMetadata& m) {
  Json j = Json::object();
  j["Name"] = m.Name;
  j["Aliases"] = listJSON(m.Aliases);
  j["Version"] = versionJSON(m.Version);
  j["MinCliVersion"] = versionJSON(m.MinCliVersion);
  j["Namespaces"] = arrayJSON(m.Namespaces, namespaceJSON);
  j["Commands"] = arrayJSON(m.Commands, commandJSON);
  j["SDKVersion"] = versionJSON(m.SDKVersion);
  j["DelegateBashCompletion"] = m.DelegateBashCompletion;
  // On one line, with the host's escapes: quotes, backslashes and controls alone.
  std::string out;
  platform::json::TextWriter writer(
      out, {.escapes = platform::json::Escapes::kMinimal, .numbers = platform::json::Numbers::kReference});
  platform::json::Write(writer, j);
  return out;
}

}  // namespace vexa::sdk::plugin
