// The 21 operation commands of the zantic group: builders, runners and senders.
#pragma once

#include <memory>

#include "client/zanticzqxv1/zantic_zqx_v1.h"
#include "plugin/commands/zanticzqxv1/runner.h"

namespace vexa::plugin::commands::zanticzqxv1 {

using Cmd = std::unique_ptr<platform::cmdtree::Command>;

// Profiles
using GetProfilesCommandRunner = CommandRunner<zqx::GetProfilesOptions>;
using CreateProfileCommandRunner = CommandRunner<zqx::CreateProfileOptions>;
using GetProfilesByIDCommandRunner = CommandRunner<zqx::GetProfilesByIdOptions>;
using UpdateProfileCommandRunner = CommandRunner<zqx::UpdateProfileOptions>;
using DeleteProfileCommandRunner = CommandRunner<zqx::DeleteProfileOptions>;
RequestSender<zqx::GetProfilesOptions> GetProfilesRequestSender();
RequestSender<zqx::CreateProfileOptions> CreateProfileRequestSender();
RequestSender<zqx::GetProfilesByIdOptions> GetProfilesByIDRequestSender();
RequestSender<zqx::UpdateProfileOptions> UpdateProfileRequestSender();
RequestSender<zqx::DeleteProfileOptions> DeleteProfileRequestSender();
Cmd GetGetProfilesCommand(utils::Utilities& utilities);
Cmd GetCreateProfileCommand(utils::Utilities& utilities);
Cmd GetGetProfilesByIDCommand(utils::Utilities& utilities);
Cmd GetUpdateProfileCommand(utils::Utilities& utilities);
Cmd GetDeleteProfileCommand(utils::Utilities& utilities);

// Flows
using GetFlowsCommandRunner = CommandRunner<zqx::GetFlowsOptions>;
using CreateFlowsCommandRunner = CommandRunner<zqx::CreateFlowsOptions>;
using GetFlowsByIDCommandRunner = CommandRunner<zqx::GetFlowsByIdOptions>;
using UpdateFlowsCommandRunner = CommandRunner<zqx::UpdateFlowsOptions>;
using DeleteFlowsCommandRunner = CommandRunner<zqx::DeleteFlowsOptions>;
RequestSender<zqx::GetFlowsOptions> GetFlowsRequestSender();
RequestSender<zqx::CreateFlowsOptions> CreateFlowsRequestSender();
RequestSender<zqx::GetFlowsByIdOptions> GetFlowsByIDRequestSender();
RequestSender<zqx::UpdateFlowsOptions> UpdateFlowsRequestSender();
RequestSender<zqx::DeleteFlowsOptions> DeleteFlowsRequestSender();
Cmd GetGetFlowsCommand(utils::Utilities& utilities);
Cmd GetCreateFlowsCommand(utils::Utilities& utilities);
Cmd GetGetFlowsByIDCommand(utils::Utilities& utilities);
Cmd GetUpdateFlowsCommand(utils::Utilities& utilities);
Cmd GetDeleteFlowsCommand(utils::Utilities& utilities);

// Analysis
using RunPipelineCommandRunner = CommandRunner<zqx::RunPipelineOptions>;
using RunPipelineWithFlowCommandRunner = CommandRunner<zqx::RunPipelineWithFlowOptions>;
RequestSender<zqx::RunPipelineOptions> RunPipelineRequestSender();
RequestSender<zqx::RunPipelineWithFlowOptions> RunPipelineWithFlowRequestSender();
Cmd GetRunPipelineCommand(utils::Utilities& utilities);
Cmd GetRunPipelineWithFlowCommand(utils::Utilities& utilities);

// Annotators, cartridges, health and tenant artifacts
using GetAnnotatorsCommandRunner = CommandRunner<zqx::GetAnnotatorsOptions>;
using GetAnnotatorsByIDCommandRunner = CommandRunner<zqx::GetAnnotatorsByIdOptions>;
using DeleteUserSpecificArtifactsCommandRunner = CommandRunner<zqx::DeleteUserSpecificArtifactsOptions>;
using CartridgesGetCommandRunner = CommandRunner<zqx::CartridgesGetOptions>;
using CartridgesPostMultipartCommandRunner = CommandRunner<zqx::CartridgesPostMultipartOptions>;
using CartridgesPutMultipartCommandRunner = CommandRunner<zqx::CartridgesPutMultipartOptions>;
using CartridgesGetIDCommandRunner = CommandRunner<zqx::CartridgesGetIdOptions>;
using DeployCartridgeCommandRunner = CommandRunner<zqx::DeployCartridgeOptions>;
using GetHealthCheckStatusCommandRunner = CommandRunner<zqx::GetHealthCheckStatusOptions>;
RequestSender<zqx::GetAnnotatorsOptions> GetAnnotatorsRequestSender();
RequestSender<zqx::GetAnnotatorsByIdOptions> GetAnnotatorsByIDRequestSender();
RequestSender<zqx::DeleteUserSpecificArtifactsOptions> DeleteUserSpecificArtifactsRequestSender();
RequestSender<zqx::CartridgesGetOptions> CartridgesGetRequestSender();
RequestSender<zqx::CartridgesPostMultipartOptions> CartridgesPostMultipartRequestSender();
RequestSender<zqx::CartridgesPutMultipartOptions> CartridgesPutMultipartRequestSender();
RequestSender<zqx::CartridgesGetIdOptions> CartridgesGetIDRequestSender();
RequestSender<zqx::DeployCartridgeOptions> DeployCartridgeRequestSender();
RequestSender<zqx::GetHealthCheckStatusOptions> GetHealthCheckStatusRequestSender();
Cmd GetGetAnnotatorsCommand(utils::Utilities& utilities);
Cmd GetGetAnnotatorsByIDCommand(utils::Utilities& utilities);
Cmd GetDeleteUserSpecificArtifactsCommand(utils::Utilities& utilities);
Cmd GetCartridgesGetCommand(utils::Utilities& utilities);
Cmd GetCartridgesPostMultipartCommand(utils::Utilities& utilities);
Cmd GetCartridgesPutMultipartCommand(utils::Utilities& utilities);
Cmd GetCartridgesGetIDCommand(utils::Utilities& utilities);
Cmd GetDeployCartridgeCommand(utils::Utilities& utilities);
Cmd GetGetHealthCheckStatusCommand(utils::Utilities& utilities);

// Builds an operation's command over a fresh runner.
template <class Options>
Cmd MakeOperationCommand(utils::Utilities& utilities, Operation<Options> operation) {
  return BuildCommand(std::make_shared<CommandRunner<Options>>(utilities, std::move(operation)));
}

}  // namespace vexa::plugin::commands::zanticzqxv1
