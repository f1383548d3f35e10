// The zantic command group: the service's operations under one command with the output format
// and query flags that all of them share, and the set-up of the service client.
#pragma once

#include <memory>
#include <string>

#include "output/utilities.h"
#include "platform/cmdtree/command.h"
#include "platform/http/trace.h"
#include "platform/http/transport.h"

namespace vexa::client::zanticzqxv1 {
class ZanticZqxV1;
}

namespace vexa::plugin::commands::zanticzqxv1 {

// Settings shown in the credentials message.
inline constexpr const char* kExampleServiceURL = "https://us-east.zantic.cumulo.cloud/services/zantic/api";
inline constexpr const char* kConfigurationDocsURL = "https://docs.cumulo.cloud/orvane/configuration";

// The message shown when no service client can be configured from the credentials found.
std::string CredentialsMessage(const std::string& workingDirectory);

struct CommandContext;

inline constexpr const char* kCredentialsFile = "orvane-credentials.env";

class ServiceCommandHelper {
 public:
  // Creates the context's ServiceInstance from the credentials file in the working directory
  // (with the environment and the service binding behind it). When no client can be built, the
  // error (kind kConfiguration) is the credentials message.
  [[nodiscard]] Result<void> InitializeServiceInstance(CommandContext& context);
};

// The state of the one command that a process runs, handed to every runner: the values of the
// group's shared flags, the service client once it is built, and the utilities that print.
struct CommandContext {
  explicit CommandContext(output::Utilities& utils) : utilities(utils) {}
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  output::Utilities& utilities;
  std::string OutputFormat;  // --output as given
  std::string JMESQuery;     // --jmes_query as given
  // The same two, read when the flags are: the format, and the query compiled (or why it does
  // not compile).
  output::Format format = output::Format::kTable;
  output::Query query;
  ServiceCommandHelper Service;
  // The service client of this run, created by Service.InitializeServiceInstance.
  std::shared_ptr<client::zanticzqxv1::ZanticZqxV1> ServiceInstance;
  // Where the run's HTTP exchanges are traced (null: nowhere); set once at start-up.
  std::shared_ptr<platform::http::Trace> trace;
  // The largest answer the service and its token endpoint may send.
  platform::http::BodyLimit maxAnswer;
  // The credentials file of the run, relative to the working directory.
  std::string credentialsFile = kCredentialsFile;
};

// The group with its 21 operations; its flags and runners work on `context`, which must outlive it.
std::unique_ptr<platform::cmdtree::Command> GetZanticZqxV1Command(CommandContext& context);

}  // namespace vexa::plugin::commands::zanticzqxv1
