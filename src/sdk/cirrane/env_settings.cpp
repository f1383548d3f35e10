/*
 * Reads and writes settings that can go by several variable names. Each accessor owns one EnvVar,
 * whose names stand in order of preference; Get walks them until one has a value, and Set writes
 * them all.
 */
#include "sdk/cirrane/env_settings.h"

#include "platform/os/env.h"

namespace vexa::sdk::cirrane {

std::string EnvVar::Get() const {
  for (const auto& name : names_) {
    std::string value = platform::os::Getenv(name);
    // A variable set to an empty text counts as unset: with CUMULO_HOME empty and CIRRANE_HOME=/x
    // the result is /x.
    if (!value.empty()) return value;
  }
  return {};
}

void EnvVar::Set(const std::string& value) const {
  // Were only the first name written, setting it to empty would let an old value under a later
  // name show through in Get.
  for (const auto& name : names_) platform::os::Setenv(name, value);
}

// The local static is built on the first call, in a thread-safe way, so an accessor also works
// during the static initialisation of other source files.
#define VEXA_ENV_SETTING(Func, ...)         \
  const EnvVar& Func() {                    \
    static const EnvVar var({__VA_ARGS__}); \
    return var;                             \
  }

VEXA_ENV_SETTING(EnvTrace, "CUMULO_TRACE", "CIRRANE_TRACE")
VEXA_ENV_SETTING(EnvColor, "CUMULO_COLOR", "CIRRANE_COLOR")
VEXA_ENV_SETTING(EnvVersionCheck, "CUMULO_VERSION_CHECK", "CIRRANE_VERSION_CHECK")
VEXA_ENV_SETTING(EnvAnalytics, "CUMULO_ANALYTICS", "CIRRANE_ANALYTICS")
VEXA_ENV_SETTING(EnvHTTPTimeout, "CUMULO_HTTP_TIMEOUT", "CIRRANE_HTTP_TIMEOUT")
VEXA_ENV_SETTING(EnvAPIKey, "CUMULO_API_KEY", "CIRRANE_API_KEY")
VEXA_ENV_SETTING(EnvConfigHome, "CUMULO_HOME", "CIRRANE_HOME")
VEXA_ENV_SETTING(EnvConfigDir, "CUMULO_CONFIG_HOME")
VEXA_ENV_SETTING(EnvCLIName, "CUMULO_CLI", "CIRRANE_CLI")
VEXA_ENV_SETTING(EnvPluginNamespace, "CUMULO_PLUGIN_NAMESPACE", "CIRRANE_PLUGIN_NAMESPACE")
VEXA_ENV_SETTING(EnvIAMClientID, "CUMULO_IAM_CLIENT_ID", "CIRRANE_IAM_CLIENT_ID")
VEXA_ENV_SETTING(EnvIAMClientSecret, "CUMULO_IAM_CLIENT_SECRET", "CIRRANE_IAM_CLIENT_SECRET")
VEXA_ENV_SETTING(EnvIAMUAAClientID, "CUMULO_IAM_UAA_CLIENT_ID", "CIRRANE_IAM_UAA_CLIENT_ID")
VEXA_ENV_SETTING(EnvIAMUAAClientSecret, "CUMULO_IAM_UAA_CLIENT_SECRET", "CIRRANE_IAM_UAA_CLIENT_SECRET")

#undef VEXA_ENV_SETTING

}  // namespace vexa::sdk::cirrane
