// The zantic command group: the service's operations under one command with the output format
// and query flags that all of them share.
#pragma once

#include <memory>
#include <string>

#include "platform/cmdtree/command.h"
#include "utils/utils.h"

namespace vexa::plugin::commands::zanticzqxv1 {

// Values of the group's persistent flags; one command runs per process.
extern std::string OutputFormat;
extern std::string JMESQuery;

// Holds the utilities that the operations report through.
struct ServiceCommandHelper {
  utils::Utilities* utilities = nullptr;
};
extern ServiceCommandHelper Service;

std::unique_ptr<platform::cmdtree::Command> GetZanticZqxV1Command(utils::Utilities& utilities);

}  // namespace vexa::plugin::commands::zanticzqxv1
