/*
 * Builds the zantic command group and its service client around namespace-level variables that the
 * runners share. GetZanticZqxV1Command points the flags at OutputFormat and JMESQuery, stores the
 * utilities in Service and adds the operations. InitializeServiceInstance reads the credentials
 * file, creates the client and leaves it in ServiceInstance, which must not be used before that
 * call. A failure to create the client is reported through the utilities with the text of
 * CredentialsMessage.
 */
#include "plugin/commands/zanticzqxv1/zantic_zqx_v1.h"

#include <filesystem>
#include <system_error>

#include "client/zanticzqxv1/zantic_zqx_v1.h"
#include "core/config_utils.h"
#include "core/iam_authenticator.h"
#include "platform/os/env.h"
#include "plugin/commands/zanticzqxv1/operations.h"

namespace vexa::plugin::commands::zanticzqxv1 {

// These variables have static storage, so the pointers that the flags keep to them stay valid for
// as long as the command tree is in use. They hold a single set of values, so two groups in one
// process would overwrite each other's.
std::string OutputFormat;
std::string JMESQuery;
ServiceCommandHelper Service;
std::shared_ptr<client::zanticzqxv1::ZanticZqxV1> ServiceInstance;

namespace {
constexpr const char* kCredentialsFile = "orvane-credentials.env";
}

// The reported problem, if there is one, replaces the advice to create a file. Otherwise the path
// is joined from the directory and the file name, so "/work" gives "/work/orvane-credentials.env".
std::string CredentialsMessage(const std::string& workingDirectory) {
  // A file that is there but could not be used is named with the reason, rather than asked for.
  const std::string problem = core::CredentialFileProblem();
  const std::string where =
      problem.empty() ? "Create a file at " + workingDirectory + "/" + kCredentialsFile : problem;
  return std::string("Could not configure the plugin.\n") +
         "Credentials for the Zantic Service must be provided.\n" + where + "\n" +
         "In your credentials file, provide values for the following variables:\n" +
         "ZQX_SERVICE_URL=<URL, e.g. " + kExampleServiceURL + ">\n" +
         "ZQX_SERVICE_APIKEY=<API Key>\n" + "ZQX_SERVICE_VERSION=<YYYY-MM-DD>\n" + "\n" +
         "Refer to the documentation for other options of providing credentials: " +
         kConfigurationDocsURL;
}

void ServiceCommandHelper::InitializeServiceInstance(utils::Utilities& utils) {
  std::string url, apiKey, version;
  std::error_code ec;
  if (std::filesystem::exists(kCredentialsFile, ec)) {
    // The call below takes no path, so the file is named through the environment first. The
    // variable is set only when the file exists, which leaves a value from the user's environment
    // in place otherwise. It stays set after this block, when the client is created.
    platform::os::Setenv("ORVANE_CREDENTIALS_FILE", kCredentialsFile);
    if (auto props = core::getServiceProperties("ZQX_SERVICE"); props && *props) {
      // Missing keys turn into empty strings, so a partly filled file still reaches the client's
      // constructor, which decides whether the settings are enough.
      auto value = [&](const char* key) {
        auto it = (*props)->find(key);
        return it == (*props)->end() ? std::string() : it->second;
      };
      url = value("URL");
      apiKey = value("APIKEY");
      version = value("VERSION");
    }
  }

  client::zanticzqxv1::ZanticZqxV1Options options;
  options.URL = url;
  options.Authenticator = std::make_shared<core::IamAuthenticator>(core::IamAuthenticator::Options{.ApiKey = apiKey});
  options.Version = version;
  auto created = client::zanticzqxv1::NewZanticZqxV1UsingExternalConfig(options);
  if (!created) {
    std::error_code cwdError;
    const auto cwd = std::filesystem::current_path(cwdError).string();
    // The move below dereferences created, so execution must not continue past this call. The
    // handler gets both the underlying cause and the message meant for the user.
    utils.HandleErrorMessageOnly(Error(created.error().message), CredentialsMessage(cwd));
  }
  ServiceInstance = std::move(*created);
}

std::unique_ptr<platform::cmdtree::Command> GetZanticZqxV1Command(utils::Utilities& utilities) {
  // Only the address is kept, so the utilities must outlive the use of Service.
  Service.utilities = &utilities;

  auto group = std::make_unique<platform::cmdtree::Command>();
  group->use = "zantic [operation]";
  group->aliases = {"zqx"};
  group->shortHelp = "Quillon Zantic (ZQX) service";
  group->longHelp =
      "Natural Language Processing (NLP) service featuring a set of medical domain annotators for use in detecting "
      "entities and medical concepts from unstructured data. Multiple annotators may be invoked from a single "
      "request.";
  group->PersistentFlags().String(&OutputFormat, "output", "", "table",
                                  "Choose an output format - can be 'json', 'yaml', or 'table'.");
  group->PersistentFlags().String(&JMESQuery, "jmes_query", "j", "", "Provide a JMESPath query to customize output.");

  using Builder = std::unique_ptr<platform::cmdtree::Command> (*)(utils::Utilities&);
  constexpr Builder builders[] = {
      GetGetProfilesCommand,         GetCreateProfileCommand,
      GetGetProfilesByIDCommand,     GetUpdateProfileCommand,
      GetDeleteProfileCommand,       GetGetFlowsCommand,
      GetCreateFlowsCommand,         GetGetFlowsByIDCommand,
      GetUpdateFlowsCommand,         GetDeleteFlowsCommand,
      GetRunPipelineCommand,         GetRunPipelineWithFlowCommand,
      GetGetAnnotatorsCommand,       GetGetAnnotatorsByIDCommand,
      GetDeleteUserSpecificArtifactsCommand, GetCartridgesGetCommand,
      GetCartridgesPostMultipartCommand,     GetCartridgesPutMultipartCommand,
      GetCartridgesGetIDCommand,     GetDeployCartridgeCommand,
      GetGetHealthCheckStatusCommand,
  };
  // Operations join the group in table order, and each builder receives the same utilities object.
  for (Builder build : builders) group->AddCommand(build(utilities));
  return group;
}

}  // namespace vexa::plugin::commands::zanticzqxv1
