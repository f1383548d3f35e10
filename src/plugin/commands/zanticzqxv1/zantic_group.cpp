#include "plugin/commands/zanticzqxv1/zantic_group.h"

#include <filesystem>
#include <system_error>

#include "client/zanticzqxv1/zantic_zqx_v1.h"
#include "core/config_utils.h"
#include "core/iam_authenticator.h"
#include "platform/os/files.h"
#include "plugin/commands/zanticzqxv1/operations.h"
#include "sdk/cirrane/terminal/console_text.h"
#include "sdk/cirrane/terminal/transfer_progress.h"
#include "sdk/cirrane/terminal/ui.h"

namespace vexa::plugin::commands::zanticzqxv1 {

// With no reported problem and a working directory of "/work", the advice line reads "Create a
// file at /work/orvane-credentials.env". With a problem, that text takes the line's place and
// workingDirectory is not used.
std::string CredentialsMessage(const std::string& workingDirectory) {
  // A file that is there but could not be used is named with the reason, rather than asked for.
  const std::string problem = core::CredentialFileProblem();
  const std::string where = problem.empty() ? "Create a file at " + workingDirectory + "/" + kCredentialsFile : problem;
  // The first literal is wrapped in std::string because two string literals cannot be joined with
  // +.
  return std::string("Could not configure the plugin.\n") + "Credentials for the Zantic Service must be provided.\n" +
         where + "\n" + "In your credentials file, provide values for the following variables:\n" +
         "ZQX_SERVICE_URL=<URL, e.g. " + kExampleServiceURL + ">\n" + "ZQX_SERVICE_APIKEY=<API Key>\n" +
         "ZQX_SERVICE_VERSION=<YYYY-MM-DD>\n" + "\n" +
         "Refer to the documentation for other options of providing credentials: " + kConfigurationDocsURL;
}

Result<void> ServiceCommandHelper::InitializeServiceInstance(CommandContext& context) {
  std::string url, apiKey, version;
  std::error_code ec;
  const bool haveFile = std::filesystem::exists(context.credentialsFile, ec);
  if (haveFile) {
    if (auto props = core::getServiceProperties("ZQX_SERVICE", context.credentialsFile); props && *props) {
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
  // The token request is traced too, and has the answer limit: its transport is made here rather
  // than at first use.
  auto tokenClient = platform::http::NewCurlTransport({.maxBody = context.maxAnswer, .trace = context.trace});
  options.Authenticator = std::make_shared<core::IamAuthenticator>(
      core::IamAuthenticator::Options{.ApiKey = apiKey, .Client = tokenClient});
  options.Version = version;
  options.FormsOnly = true;  // results are only shown here
  // The client reads its own settings from the same file, and only when it exists.
  if (haveFile) options.CredentialsFile = context.credentialsFile;
  auto created = client::zanticzqxv1::NewZanticZqxV1UsingExternalConfig(options);
  if (!created) {
    const auto cwd = platform::os::CurrentDir().value_or(std::string());
    return Fail(CredentialsMessage(cwd), ErrorKind::kConfiguration);
  }
  context.ServiceInstance = std::move(*created);
  core::BaseService& service = *context.ServiceInstance->Service;
  platform::http::TransportOptions transport = service.GetTransportOptions();
  transport.maxBody = context.maxAnswer;
  transport.trace = context.trace;
  // A long transfer shows how it goes on a console; pipes and files get nothing of it.
  if (sdk::cirrane::terminal::ErrorOutputIsConsole()) {
    auto line = std::make_shared<sdk::cirrane::terminal::TransferProgressLine>(
        [](std::string_view text) { sdk::cirrane::terminal::ErrOutput() << text << std::flush; });
    transport.progress = [line](const platform::http::TransferProgress& progress) { line->Update(progress); };
  }
  service.SetTransportOptions(std::move(transport));
  return {};
}

std::unique_ptr<platform::cmdtree::Command> GetZanticZqxV1Command(CommandContext& context) {
  auto group = std::make_unique<platform::cmdtree::Command>();
  group->use = "zantic [operation]";
  group->aliases = {"zqx"};
  group->shortHelp = "Quillon Zantic (ZQX) service";
  group->longHelp =
      "Natural Language Processing (NLP) service featuring a set of medical domain annotators for use in detecting "
      "entities and medical concepts from unstructured data. Multiple annotators may be invoked from a single "
      "request.";
  // The flags write straight into the context through the pointers given here, and the OnSet
  // handlers hold a reference to it. A bad format or query is therefore kept in context.format or
  // context.query for later use. The flag's default of "table" matches the context's initial
  // kTable.
  group->PersistentFlags()
      .String(&context.OutputFormat, "output", "", "table",
              "Choose an output format - can be 'json', 'yaml', or 'table'.")
      .OnSet([&context](std::string_view text) { context.format = output::ParseOutputFormat(text); });
  group->PersistentFlags()
      .String(&context.JMESQuery, "jmes_query", "j", "", "Provide a JMESPath query to customize output.")
      .OnSet([&context](std::string_view text) { context.query = output::Query::Compile(std::string(text)); });

  using Builder = std::unique_ptr<platform::cmdtree::Command> (*)(CommandContext&);
  // A new operation needs an entry here to become part of the group. The entries are plain
  // function pointers, so a builder must have exactly the Builder signature.
  constexpr Builder builders[] = {
      GetGetProfilesCommand,
      GetCreateProfileCommand,
      GetGetProfilesByIDCommand,
      GetUpdateProfileCommand,
      GetDeleteProfileCommand,
      GetGetFlowsCommand,
      GetCreateFlowsCommand,
      GetGetFlowsByIDCommand,
      GetUpdateFlowsCommand,
      GetDeleteFlowsCommand,
      GetRunPipelineCommand,
      GetRunPipelineWithFlowCommand,
      GetGetAnnotatorsCommand,
      GetGetAnnotatorsByIDCommand,
      GetDeleteUserSpecificArtifactsCommand,
      GetCartridgesGetCommand,
      GetCartridgesPostMultipartCommand,
      GetCartridgesPutMultipartCommand,
      GetCartridgesGetIDCommand,
      GetDeployCartridgeCommand,
      GetGetHealthCheckStatusCommand,
  };
  for (Builder build : builders) group->AddCommand(build(context));
  return group;
}

}  // namespace vexa::plugin::commands::zanticzqxv1
