// The zantic command group: the service's operations under one command with the output format
// and query flags that all of them share, and the set-up of the service client.
#pragma once

#include <memory>
#include <string>

#include "platform/cmdtree/command.h"
#include "platform/http/trace.h"
#include "utils/utils.h"

namespace vexa::client::zanticzqxv1 {
class ZanticZqxV1;
}

namespace vexa::plugin::commands::zanticzqxv1 {

// Values of the group's persistent flags; one command runs per process.
extern std::string OutputFormat;
extern std::string JMESQuery;

// Settings shown in the credentials message.
inline constexpr const char* kExampleServiceURL = "https://us-east.zantic.cumulo.cloud/services/zantic/api";
inline constexpr const char* kConfigurationDocsURL = "https://docs.cumulo.cloud/orvane/configuration";

// The message shown when no service client can be configured from the credentials found.
std::string CredentialsMessage(const std::string& workingDirectory);

class ServiceCommandHelper {
 public:
  utils::Utilities* utilities = nullptr;
  // Where the run's HTTP exchanges are traced (null: nowhere); set once at start-up.
  std::shared_ptr<platform::http::Trace> trace;

  // Creates ServiceInstance from the credentials file in the working directory (with the
  // environment and the service binding behind it), or ends the process with the credentials
  // message.
  void InitializeServiceInstance(utils::Utilities& utilities);
};

extern ServiceCommandHelper Service;
// The service client of this run, created by InitializeServiceInstance.
extern std::shared_ptr<client::zanticzqxv1::ZanticZqxV1> ServiceInstance;

std::unique_ptr<platform::cmdtree::Command> GetZanticZqxV1Command(utils::Utilities& utilities);

}  // namespace vexa::plugin::commands::zanticzqxv1
