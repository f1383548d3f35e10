// Where the host keeps its configuration.
#pragma once

#include <string>

namespace vexa::sdk::cirrane::configuration {

// CUMULO_HOME (or CIRRANE_HOME) when set, otherwise the user's home directory.
std::string HomeDir();
// CUMULO_CONFIG_HOME when set; else <home>/.cumulo when it exists; else <home>/.cirrane.
std::string ConfigDir();
// <config dir>/config.json: the host record.
std::string ConfigFilePath();
// <config dir>/plugins
std::string PluginRepoDir();
// <config dir>/plugins/<name>
std::string PluginDir(const std::string& pluginName);
// <config dir>/.cf
std::string CFConfigDir();
// <config dir>/.cf/config.json: the Cloud Foundry record.
std::string CFConfigFilePath();
// The platform's notion of the user's home directory.
std::string UserHomeDir();

}  // namespace vexa::sdk::cirrane::configuration
