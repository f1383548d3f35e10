// The plugin context: the frame's view of the host configuration, the plugin's directory and
// the plugin's own configuration, created once per command run.
#pragma once

#include <memory>
#include <string>

#include "platform/result.h"
#include "sdk/cirrane/authentication/token_errors.h"
#include "sdk/cirrane/models/read_writer.h"
#include "sdk/cirrane/models/repository.h"
#include "sdk/common/rest/client.h"
#include "sdk/plugin/plugin_config.h"

namespace vexa::sdk::plugin {

// The Cloud Foundry part of the host configuration, as a plugin sees it.
class CFContext {
 public:
  virtual ~CFContext() = default;

  virtual std::string APIEndpoint() = 0;
  virtual std::string APIVersion() = 0;
  virtual cirrane::models::OrganizationFields CurrentOrganization() = 0;
  virtual cirrane::models::SpaceFields CurrentSpace() = 0;
  virtual std::string DopplerEndpoint() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasTargetedOrganization() = 0;
  virtual bool HasTargetedSpace() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual std::string UAAEndpoint() = 0;
  virtual std::string UAARefreshToken() = 0;
  virtual std::string UAAToken() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserGUID() = 0;
  virtual std::string Username() = 0;
  // Renews the UAA token with the stored refresh token and stores the new tokens; returns
  // "<token type> <access token>". A refused renewal is a typed error of the token client.
  virtual cirrane::authentication::TokenResult<std::string> RefreshUAAToken() = 0;
};

// Every ReadWriter operation is also an operation of the context. APIEndpoint, HasAPIEndpoint,
// ColorEnabled and Trace answer with the context's rules (see the implementation).
class PluginContext : public virtual cirrane::models::ReadWriter {
 public:
  virtual CFContext& CF() = 0;
  // The host program's name (CUMULO_CLI, CIRRANE_CLI).
  virtual std::string CLIName() = 0;
  // The namespace the host runs the plugin under (CUMULO_PLUGIN_NAMESPACE, CIRRANE_...).
  virtual std::string CommandNamespace() = 0;
  virtual plugin::PluginConfig& PluginConfig() = 0;
  virtual std::string PluginDirectory() = 0;
  // Renews the IAM token with the stored refresh token and stores the new tokens; returns
  // "<token type> <access token>". A refused renewal is a typed error of the token client.
  virtual cirrane::authentication::TokenResult<std::string> RefreshIAMToken() = 0;
  virtual bool VersionCheckEnabled() = 0;
};

// Creates the context for the named plugin. Nothing is read yet: the host record loads at the
// first question, the plugin configuration at its first operation. A host configuration that
// cannot be loaded or saved goes to `onConfigError`, a failed first load of the plugin
// configuration to `onLoadFailure` (the frame's handlers end the run, see start.h). A name that
// is not one plain path component is an error.
Result<std::unique_ptr<PluginContext>> InitPluginContext(const std::string& pluginName,
                                                         cirrane::models::ErrorHandler onConfigError,
                                                         PluginConfigLoadFailure onLoadFailure);

// The same over chosen file stores and handlers (tests, other hosts), and the REST client that
// renews the host's tokens (absent: the platform's default client).
std::unique_ptr<PluginContext> NewPluginContext(std::unique_ptr<cirrane::models::Persistor> cfPersistor,
                                                std::unique_ptr<cirrane::models::Persistor> hostPersistor,
                                                cirrane::models::ErrorHandler onConfigError,
                                                std::unique_ptr<plugin::PluginConfig> pluginConfig,
                                                std::string pluginDirectory, common::rest::Client renewals = {});

// 1, 0 or -1 as the dotted version `first` is greater than, equal to or less than `second`.
// Missing parts and parts that are not integers count as 0.
int compareVersion(const std::string& first, const std::string& second);

}  // namespace vexa::sdk::plugin
