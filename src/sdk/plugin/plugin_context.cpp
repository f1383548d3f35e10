#include "sdk/plugin/plugin_context.h"

#include <charconv>
#include <filesystem>
#include <vector>

#include "platform/os/console.h"
#include "platform/os/files.h"
#include "sdk/cirrane/configuration/config_helpers.h"
#include "sdk/cirrane/env_settings.h"
#include "sdk/plugin/token_renewal.h"

namespace vexa::sdk::plugin {
namespace {

using cirrane::models::cfConfigWrapper;
using cirrane::models::repository;

class CloudFoundryContext final : public CFContext {
 public:
  CloudFoundryContext(cfConfigWrapper& cf, const common::rest::Client& renewals) : cf_(cf), renewals_(renewals) {}

  std::string APIEndpoint() override { return cf_.APIEndpoint(); }
  std::string APIVersion() override { return cf_.APIVersion(); }
  cirrane::models::OrganizationFields CurrentOrganization() override { return cf_.CurrentOrganization(); }
  cirrane::models::SpaceFields CurrentSpace() override { return cf_.CurrentSpace(); }
  std::string DopplerEndpoint() override { return cf_.DopplerEndpoint(); }
  bool HasAPIEndpoint() override { return cf_.HasAPIEndpoint(); }
  bool HasTargetedOrganization() override { return cf_.HasTargetedOrganization(); }
  bool HasTargetedSpace() override { return cf_.HasTargetedSpace(); }
  bool IsLoggedIn() override { return cf_.IsLoggedIn(); }
  std::string UAAEndpoint() override { return cf_.UAAEndpoint(); }
  std::string UAARefreshToken() override { return cf_.UAARefreshToken(); }
  std::string UAAToken() override { return cf_.UAAToken(); }
  std::string UserEmail() override { return cf_.UserEmail(); }
  std::string UserGUID() override { return cf_.UserGUID(); }
  std::string Username() override { return cf_.Username(); }
  cirrane::authentication::TokenResult<std::string> RefreshUAAToken() override { return RenewUAAToken(cf_, renewals_); }

 private:
  cfConfigWrapper& cf_;
  const common::rest::Client& renewals_;
};

class pluginContext final : public repository, public PluginContext {
 public:
  pluginContext(std::unique_ptr<cirrane::models::Persistor> cfPersistor,
                std::unique_ptr<cirrane::models::Persistor> hostPersistor, cirrane::models::ErrorHandler onError,
                std::unique_ptr<plugin::PluginConfig> config, std::string directory, common::rest::Client renewals)
      : repository(std::move(cfPersistor), std::move(hostPersistor), std::move(onError)),
        renewals_(std::move(renewals)),
        cf_(CFWrapper(), renewals_),
        config_(std::move(config)),
        directory_(std::move(directory)) {}

  // Hosts written with kits before 0.1.1 kept the endpoint only in the Cloud Foundry record.
  std::string APIEndpoint() override {
    // The repository:: prefix is essential: a plain APIEndpoint() would call this override again
    // without end. A missing version counts as 0 and so takes the Cloud Foundry record, as "0.1.0"
    // does.
    if (compareVersion(repository::SDKVersion(), "0.1.1") >= 0) return repository::APIEndpoint();
    return CFWrapper().APIEndpoint();
  }
  // Asks the override above, so it also sees an endpoint found only in the Cloud Foundry record.
  bool HasAPIEndpoint() override { return !APIEndpoint().empty(); }

  std::string ColorEnabled() override {
    // The environment wins over the stored setting; a variable set to empty text counts as not
    // set.
    std::string fromEnv = cirrane::EnvColor().Get();
    return fromEnv.empty() ? repository::ColorEnabled() : fromEnv;
  }
  std::string Trace() override {
    std::string fromEnv = cirrane::EnvTrace().Get();
    return fromEnv.empty() ? repository::Trace() : fromEnv;
  }

  CFContext& CF() override { return cf_; }
  std::string CLIName() override { return cirrane::EnvCLIName().Get(); }
  std::string CommandNamespace() override { return cirrane::EnvPluginNamespace().Get(); }
  plugin::PluginConfig& PluginConfig() override { return *config_; }
  std::string PluginDirectory() override { return directory_; }
  cirrane::authentication::TokenResult<std::string> RefreshIAMToken() override {
    return RenewIAMToken(*this, renewals_);
  }
  bool VersionCheckEnabled() override { return !CheckCLIVersionDisabled(); }

 private:
  common::rest::Client renewals_;  // before cf_, which refers to it
  CloudFoundryContext cf_;
  std::unique_ptr<plugin::PluginConfig> config_;
  std::string directory_;
};

// Strict decimal integer with optional sign; anything else (or out of range) counts as 0.
int64_t versionPart(const std::vector<std::string>& parts, size_t index) {
  // Lets a shorter version be compared as if padded with zeros.
  if (index >= parts.size()) return 0;
  std::string_view text = parts[index];
  // from_chars reads a leading '-' but not a '+', so the plus is removed by hand.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    // One sign only: from_chars would take the "-" of "+-5" as the number's own.
    if (text.starts_with('-')) return 0;
  }
  // Covers an empty part, a lone "+" and a doubled "++5".
  if (text.empty() || text[0] == '+') return 0;
  int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole part must be a number: "2-beta" stops at the '-' and counts as 0, not as 2.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return 0;
  return value;
}

// Keeps empty parts: "1..2" gives "1", "" and "2", and empty text gives one empty part, so the
// result is never empty.
std::vector<std::string> splitDots(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// The plugin name becomes a folder name under the host's plugin directory: it must be one plain
// path component.
bool isPlainName(const std::string& name) {
  // Separators and the dot names could lead out of the plugin directory, a colon can mean a drive
  // or stream on Windows, and a NUL would cut the path short in system calls.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

// Compares part by part as numbers, not as text, and the first difference decides: "0.10.0" is
// greater than "0.9.9" because 10 > 9. "1.2" equals "1.2.0".
int compareVersion(const std::string& first, const std::string& second) {
  const auto a = splitDots(first);
  const auto b = splitDots(second);
  const size_t count = std::max(a.size(), b.size());
  for (size_t i = 0; i < count; ++i) {
    const int64_t x = versionPart(a, i);
    const int64_t y = versionPart(b, i);
    if (x > y) return 1;
    if (x < y) return -1;
  }
  return 0;
}

std::unique_ptr<PluginContext> NewPluginContext(std::unique_ptr<cirrane::models::Persistor> cfPersistor,
                                                std::unique_ptr<cirrane::models::Persistor> hostPersistor,
                                                cirrane::models::ErrorHandler onConfigError,
                                                std::unique_ptr<plugin::PluginConfig> pluginConfig,
                                                std::string pluginDirectory, common::rest::Client renewals) {
  return std::make_unique<pluginContext>(std::move(cfPersistor), std::move(hostPersistor), std::move(onConfigError),
                                         std::move(pluginConfig), std::move(pluginDirectory), std::move(renewals));
}

Result<std::unique_ptr<PluginContext>> InitPluginContext(const std::string& pluginName,
                                                         cirrane::models::ErrorHandler onConfigError,
                                                         PluginConfigLoadFailure onLoadFailure) {
  namespace cfg = cirrane::configuration;
  // Must come before any path is built from the name.
  if (!isPlainName(pluginName)) return Fail("invalid plugin name '" + pluginName + "'");
  std::string directory = cfg::PluginDir(pluginName);
  // The path is joined while directory still holds its text; it is moved into the context only in
  // the last statement.
  auto config = NewPluginConfig(cirrane::models::NewDiskPersistor(platform::os::JoinPath(directory, "config.json")),
                                std::move(onLoadFailure));
  return NewPluginContext(cirrane::models::NewDiskPersistor(cfg::CFConfigFilePath()),
                          cirrane::models::NewDiskPersistor(cfg::ConfigFilePath()), std::move(onConfigError),
                          std::move(config), std::move(directory));
}

}  // namespace vexa::sdk::plugin
