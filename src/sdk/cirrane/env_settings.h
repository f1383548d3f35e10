// The frame's environment settings. Each setting is read from a list of variables (the CUMULO_
// name first, the older CIRRANE_ name as fallback): the first non-empty value wins.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vexa::sdk::cirrane {

class EnvVar {
 public:
  explicit EnvVar(std::vector<std::string> names) : names_(std::move(names)) {}
  // The first non-empty value among the variables; empty when none is set.
  std::string Get() const;
  // Sets every variable of the list.
  void Set(const std::string& value) const;
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

const EnvVar& EnvTrace();
const EnvVar& EnvColor();
const EnvVar& EnvVersionCheck();
const EnvVar& EnvAnalytics();
const EnvVar& EnvHTTPTimeout();
const EnvVar& EnvAPIKey();
const EnvVar& EnvConfigHome();  // CUMULO_HOME: where the configuration folder is looked for
const EnvVar& EnvConfigDir();   // CUMULO_CONFIG_HOME: the configuration folder itself
const EnvVar& EnvCLIName();
const EnvVar& EnvPluginNamespace();

// The host program's client registrations at the IAM service, with which the frame renews the
// host's login tokens. Settings rather than values in the code; see the token renewal for the
// defaults.
const EnvVar& EnvIAMClientID();
const EnvVar& EnvIAMClientSecret();
const EnvVar& EnvIAMUAAClientID();
const EnvVar& EnvIAMUAAClientSecret();

}  // namespace vexa::sdk::cirrane
