#include "plugin/commands/zanticzqxv1/runner.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/json/json.h"
#include "platform/os/files.h"
#include "plugin/commands/zanticzqxv1/zantic_zqx_v1.h"

namespace vexa::plugin::commands::zanticzqxv1 {

zqx::ZanticZqxV1& RunnerBase::prepare() {
  utilities_.ConfirmRunningCommand(OutputFormat);
  Service.InitializeServiceInstance(utilities_);
  return *ServiceInstance;
}

void RunnerBase::report(const SendOutcome& outcome, bool printsOk) {
  auto extracted = utilities_.GetResult(outcome.Response.get(), outcome.Error, OutputFormat);
  utilities_.HandleError(extracted.error, "Error processing the response received, most likely an error response");
  if (extracted.errorResult) {
    utilities_.PrintOutput(*extracted.errorResult, OutputFormat, "");
    utilities_.Exit();
  }
  if (printsOk) {
    utilities_.Ok();
    return;
  }
  utilities_.PrintOutput(extracted.result, OutputFormat, JMESQuery);
}

std::vector<nlohmann::json> ParseJsonArrayFlag(utils::Utilities& utilities, const std::string& value,
                                               const std::string& label) {
  const std::string bytes = utilities.GetJsonStringAsBytes(value);
  const std::string message = "Error parsing flag '" + label + "' as JSON";
  auto parsed = platform::json::Parse(bytes);
  if (!parsed) utilities.HandleError(parsed.error(), message);
  if (!parsed->is_array()) {
    utilities.HandleError(Error("expected a JSON array but found " + std::string(parsed->type_name())), message);
  }
  return std::move(parsed->get_ref<nlohmann::json::array_t&>());
}

void HandleModelError(utils::Utilities& utilities, const std::optional<Error>& error, const std::string& label,
                      const std::string& model) {
  utilities.HandleError(error, "Error parsing flag '" + label + "' as model '" + model + "'");
}

std::shared_ptr<std::istream> OpenArchiveFlag(utils::Utilities& utilities, const std::string& path) {
  auto file = std::make_shared<std::ifstream>(platform::os::NativePath(path), std::ios::binary);
  if (!*file) {
    const int code = errno;
    utilities.HandleError(Error("open " + path + ": " + std::strerror(code)), "Error opening file '" + path + "'");
  }
  return file;
}

}  // namespace vexa::plugin::commands::zanticzqxv1
