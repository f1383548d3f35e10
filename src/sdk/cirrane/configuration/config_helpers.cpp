/*
 * Works out the host's configuration paths. The file, plugin and Cloud Foundry paths all build on
 * ConfigDir, so one setting moves them together. Nothing is cached here: each call reads the
 * settings again, and the result can change between calls.
 */
#include "sdk/cirrane/configuration/config_helpers.h"

#include "platform/os/files.h"
#include "platform/os/home_dir.h"
#include "sdk/cirrane/env_settings.h"
#include "sdk/common/file_helpers/file_helpers.h"

namespace vexa::sdk::cirrane::configuration {
namespace {

std::string join(const std::string& base, const std::string& name) {
  return platform::os::JoinPath(base, name);
}

}  // namespace

std::string UserHomeDir() {
  return platform::os::UserHomeDir();
}

std::string HomeDir() {
  std::string home = EnvConfigHome().Get();
  if (!home.empty()) return home;
  return UserHomeDir();
}

std::string ConfigDir() {
  std::string dir = EnvConfigDir().Get();
  // This setting names the folder itself, so no folder name is appended to it.
  if (!dir.empty()) return dir;
  const std::string home = HomeDir();
  std::string current = join(home, ".cumulo");
  if (common::file_helpers::FileExists(current)) return current;
  // Returned without a check that it exists, so callers must cope with a missing folder.
  return join(home, ".cirrane");
}

std::string ConfigFilePath() {
  return join(ConfigDir(), "config.json");
}
std::string PluginRepoDir() {
  return join(ConfigDir(), "plugins");
}
std::string PluginDir(const std::string& pluginName) {
  return join(PluginRepoDir(), pluginName);
}
std::string CFConfigDir() {
  return join(ConfigDir(), ".cf");
}
std::string CFConfigFilePath() {
  return join(CFConfigDir(), "config.json");
}

}  // namespace vexa::sdk::cirrane::configuration
