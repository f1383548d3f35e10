// The 21 operation commands of the zantic group: builders and senders; every one runs through
// CommandRunner<Options> (runner.h).
#pragma once

#include <memory>

#include "client/zanticzqxv1/zantic_zqx_v1.h"
#include "plugin/commands/zanticzqxv1/runner.h"

namespace vexa::plugin::commands::zanticzqxv1 {

using Cmd = std::unique_ptr<platform::cmdtree::Command>;

// Profiles
RequestSender<zqx::GetProfilesOptions> GetProfilesRequestSender();
RequestSender<zqx::CreateProfileOptions> CreateProfileRequestSender();
// Function names are spelled ByID but the client's options types ById, here and for flows and
// annotators.
RequestSender<zqx::GetProfilesByIdOptions> GetProfilesByIDRequestSender();
RequestSender<zqx::UpdateProfileOptions> UpdateProfileRequestSender();
RequestSender<zqx::DeleteProfileOptions> DeleteProfileRequestSender();
// Each builder hands back a unique_ptr, so the caller owns the command. The context is taken by
// non-const reference, which rules out passing a temporary.
Cmd GetGetProfilesCommand(CommandContext& context);
Cmd GetCreateProfileCommand(CommandContext& context);
Cmd GetGetProfilesByIDCommand(CommandContext& context);
Cmd GetUpdateProfileCommand(CommandContext& context);
Cmd GetDeleteProfileCommand(CommandContext& context);

// Flows
RequestSender<zqx::GetFlowsOptions> GetFlowsRequestSender();
RequestSender<zqx::CreateFlowsOptions> CreateFlowsRequestSender();
RequestSender<zqx::GetFlowsByIdOptions> GetFlowsByIDRequestSender();
RequestSender<zqx::UpdateFlowsOptions> UpdateFlowsRequestSender();
RequestSender<zqx::DeleteFlowsOptions> DeleteFlowsRequestSender();
// Every call builds a new command and caches nothing, so calling a builder twice gives two
// independent commands.
Cmd GetGetFlowsCommand(CommandContext& context);
Cmd GetCreateFlowsCommand(CommandContext& context);
Cmd GetGetFlowsByIDCommand(CommandContext& context);
Cmd GetUpdateFlowsCommand(CommandContext& context);
Cmd GetDeleteFlowsCommand(CommandContext& context);

// Analysis
RequestSender<zqx::RunPipelineOptions> RunPipelineRequestSender();
RequestSender<zqx::RunPipelineWithFlowOptions> RunPipelineWithFlowRequestSender();
// Both builders have a flag named return-analyzed-text, but each sets it on its own options type,
// so a change to one does not reach the other.
Cmd GetRunPipelineCommand(CommandContext& context);
Cmd GetRunPipelineWithFlowCommand(CommandContext& context);

// Annotators, cartridges, health and tenant artifacts
RequestSender<zqx::GetAnnotatorsOptions> GetAnnotatorsRequestSender();
RequestSender<zqx::GetAnnotatorsByIdOptions> GetAnnotatorsByIDRequestSender();
RequestSender<zqx::DeleteUserSpecificArtifactsOptions> DeleteUserSpecificArtifactsRequestSender();
RequestSender<zqx::CartridgesGetOptions> CartridgesGetRequestSender();
// Post and Put have separate options types, so flags written for one cannot be reused for the
// other without changing their template argument.
RequestSender<zqx::CartridgesPostMultipartOptions> CartridgesPostMultipartRequestSender();
RequestSender<zqx::CartridgesPutMultipartOptions> CartridgesPutMultipartRequestSender();
// The operation's name starts with the noun here, so the pattern gives CartridgesGetID and not
// GetCartridgesByID; the options type again ends in Id before Options.
RequestSender<zqx::CartridgesGetIdOptions> CartridgesGetIDRequestSender();
RequestSender<zqx::DeployCartridgeOptions> DeployCartridgeRequestSender();
RequestSender<zqx::GetHealthCheckStatusOptions> GetHealthCheckStatusRequestSender();
Cmd GetGetAnnotatorsCommand(CommandContext& context);
Cmd GetGetAnnotatorsByIDCommand(CommandContext& context);
Cmd GetDeleteUserSpecificArtifactsCommand(CommandContext& context);
// Not a misprint for GetCartridgesCommand: the operation is CartridgesGet, placed between Get and
// Command like the rest.
Cmd GetCartridgesGetCommand(CommandContext& context);
Cmd GetCartridgesPostMultipartCommand(CommandContext& context);
Cmd GetCartridgesPutMultipartCommand(CommandContext& context);
Cmd GetCartridgesGetIDCommand(CommandContext& context);
Cmd GetDeployCartridgeCommand(CommandContext& context);
Cmd GetGetHealthCheckStatusCommand(CommandContext& context);

// Builds an operation's command over a fresh runner.
template <class Options>
Cmd MakeOperationCommand(CommandContext& context, Operation<Options> operation) {
  // The operation was taken by value, so moving it on spares a copy of its flag list and
  // callables. The context goes on by reference and has to outlive the command; CommandTree
  // ensures this by declaring its context before its root, as members are destroyed in reverse
  // order.
  return BuildCommand(context, std::move(operation));
}

}  // namespace vexa::plugin::commands::zanticzqxv1
