// Annotator, cartridge, health and tenant-artifact commands.
#include "plugin/commands/zanticzqxv1/operations.h"

namespace vexa::plugin::commands::zanticzqxv1 {

// Describes the annotator, cartridge, health and tenant-artifact operations as data for the shared
// runner, in the same two layers: senders that each forward an options record to one client
// method, and commands that combine a sender with flags and texts. Flag values are copied into the
// record before the sender is called, so an unusable ID or an archive that cannot be opened ends
// the run with no operation request sent. The commands that take an archive share one flag builder
// and differ in their options type and sender. No state is kept here between runs.
RequestSender<zqx::GetAnnotatorsOptions> GetAnnotatorsRequestSender() {
  return Sender<zqx::GetAnnotatorsOptions>([](auto& c, auto* o) { return c.GetAnnotators(o); });
}
RequestSender<zqx::GetAnnotatorsByIdOptions> GetAnnotatorsByIDRequestSender() {
  return Sender<zqx::GetAnnotatorsByIdOptions>([](auto& c, auto* o) { return c.GetAnnotatorsByID(o); });
}
RequestSender<zqx::DeleteUserSpecificArtifactsOptions> DeleteUserSpecificArtifactsRequestSender() {
  return Sender<zqx::DeleteUserSpecificArtifactsOptions>(
      [](auto& c, auto* o) { return c.DeleteUserSpecificArtifacts(o); });
}
RequestSender<zqx::CartridgesGetOptions> CartridgesGetRequestSender() {
  return Sender<zqx::CartridgesGetOptions>([](auto& c, auto* o) { return c.CartridgesGet(o); });
}
RequestSender<zqx::CartridgesPostMultipartOptions> CartridgesPostMultipartRequestSender() {
  return Sender<zqx::CartridgesPostMultipartOptions>([](auto& c, auto* o) { return c.CartridgesPostMultipart(o); });
}
RequestSender<zqx::CartridgesPutMultipartOptions> CartridgesPutMultipartRequestSender() {
  return Sender<zqx::CartridgesPutMultipartOptions>([](auto& c, auto* o) { return c.CartridgesPutMultipart(o); });
}
RequestSender<zqx::CartridgesGetIdOptions> CartridgesGetIDRequestSender() {
  return Sender<zqx::CartridgesGetIdOptions>([](auto& c, auto* o) { return c.CartridgesGetID(o); });
}
RequestSender<zqx::DeployCartridgeOptions> DeployCartridgeRequestSender() {
  return Sender<zqx::DeployCartridgeOptions>([](auto& c, auto* o) { return c.DeployCartridge(o); });
}
RequestSender<zqx::GetHealthCheckStatusOptions> GetHealthCheckStatusRequestSender() {
  return Sender<zqx::GetHealthCheckStatusOptions>([](auto& c, auto* o) { return c.GetHealthCheckStatus(o); });
}

Cmd GetGetAnnotatorsCommand(CommandContext& context) {
  return MakeOperationCommand<zqx::GetAnnotatorsOptions>(
      context, {.use = "annotators",
                .shortHelp = "Get list of available annotators.",
                .longHelp = "Get list of available annotators that can be leveraged to detect information from "
                            "unstructured data. One or more annnotators can be leveraged within a single request to "
                            "the service.",
                .flags = {},
                .send = GetAnnotatorsRequestSender()});
}

// The ID is marked required and must also pass CheckPathValue: giving the flag with an empty value
// is refused, as that would address the annotator list rather than one annotator.
Cmd GetGetAnnotatorsByIDCommand(CommandContext& context) {
  using O = zqx::GetAnnotatorsByIdOptions;
  return MakeOperationCommand<O>(
      context,
      {.use = "annotator --id ID",
       .shortHelp = "Get details of a specific annotator.",
       .longHelp = "Get details of an annotator that can be used to detect information from unstructured data.",
       .flags = {PathFlag<O>(
           "id", "Annotator ID.", [](O& o, const std::string& v) { o.SetID(v); }, true)},
       .send = GetAnnotatorsByIDRequestSender()});
}

// No flag narrows or guards this delete, so the bare command sends it. A stray word, as in
// "user-specific-artifacts-delete x", is refused as a positional argument instead of being ignored
// while the delete goes ahead. Success prints the success line rather than the answer.
Cmd GetDeleteUserSpecificArtifactsCommand(CommandContext& context) {
  return MakeOperationCommand<zqx::DeleteUserSpecificArtifactsOptions>(
      context, {.use = "user-specific-artifacts-delete",
                .shortHelp = "Delete tenant specific artifacts.",
                .longHelp = "Delete tenant specific artifacts.",
                .flags = {},
                .send = DeleteUserSpecificArtifactsRequestSender(),
                .printsOk = true});
}

// Takes no input of its own, so the record goes out value-initialized. The output format and query
// come from the command context, not from this operation.
Cmd GetCartridgesGetCommand(CommandContext& context) {
  return MakeOperationCommand<zqx::CartridgesGetOptions>(
      context, {.use = "cartridges",
                .shortHelp = "Get list of available deployment status.",
                .longHelp = "Returns a summary including ID and status of the available deployments.",
                .flags = {},
                .send = CartridgesGetRequestSender()});
}

namespace {
// Shared by the create, update and deploy commands, so the flag's name and help stay the same in
// all of them. O can be any options type whose SetArchiveFile accepts a shared input stream.
template <class O>
OperationFlag<O> archiveFileFlag() {
  // The file is opened while flags are copied, and a directory is refused at that point too, not
  // when the body is read. The setter moves the shared pointer into the options record, which
  // keeps the stream open while the sender runs; closing it earlier would leave the client nothing
  // to read.
  return ArchiveFlag<O>("archive-file", "Cartridge archive file.",
                        [](O& o, std::shared_ptr<std::istream> file) { o.SetArchiveFile(std::move(file)); });
}
}  // namespace

// The archive flag is optional: without it SetArchiveFile is not called, and the record still goes
// to the client with no stream set by this command.
Cmd GetCartridgesPostMultipartCommand(CommandContext& context) {
  using O = zqx::CartridgesPostMultipartOptions;
  return MakeOperationCommand<O>(context, {.use = "cartridge-create [--archive-file ARCHIVE_FILE]",
                                           .shortHelp = "Create a cartridge deployment.",
                                           .longHelp = "Create a cartridge deployment from a cartridge archive file.",
                                           .flags = {archiveFileFlag<O>()},
                                           .send = CartridgesPostMultipartRequestSender()});
}

// No flag names the deployment to update; the archive is the only input this command passes on. It
// uses its own options type, so its flag and its sender must both be built for that type and
// cannot be swapped with those of the create command.
Cmd GetCartridgesPutMultipartCommand(CommandContext& context) {
  using O = zqx::CartridgesPutMultipartOptions;
  return MakeOperationCommand<O>(context,
                                 {.use = "cartridge-update [--archive-file ARCHIVE_FILE]",
                                  .shortHelp = "Update an existing cartridge deployment.",
                                  .longHelp = "Update an existing cartridge deployment from a cartridge archive file.",
                                  .flags = {archiveFileFlag<O>()},
                                  .send = CartridgesPutMultipartRequestSender()});
}

// Reads one deployment by ID, with the same path check as the other single-object commands: "." or
// ".." as a segment is refused, since a server would resolve it to another path.
Cmd GetCartridgesGetIDCommand(CommandContext& context) {
  using O = zqx::CartridgesGetIdOptions;
  return MakeOperationCommand<O>(context,
                                 {.use = "cartridge --id ID",
                                  .shortHelp = "Get details of a specific deployment.",
                                  .longHelp = "Using the specified Catridge ID, retrieves the deployment status.",
                                  .flags = {PathFlag<O>(
                                      "id", "Cartridge ID.", [](O& o, const std::string& v) { o.SetID(v); }, true)},
                                  .send = CartridgesGetIDRequestSender()});
}

// --update has three outcomes: left out, SetUpdate is not called; a bare "--update" passes true;
// "--update=false" passes false. Written as "--update false", the word "false" is left over and
// the command is refused with a hint to use "=".
Cmd GetDeployCartridgeCommand(CommandContext& context) {
  using O = zqx::DeployCartridgeOptions;
  return MakeOperationCommand<O>(
      context, {.use = "cartridge-deploy [--archive-file ARCHIVE_FILE] [--update UPDATE]",
                .shortHelp = "Deploy a cartridge.",
                .longHelp = "Deploy a cartridge from a cartridge archive file.",
                .flags = {archiveFileFlag<O>(), BoolFlag<O>("update", "Update resources if they already exist.",
                                                            [](O& o, bool v) { o.SetUpdate(v); })},
                .send = DeployCartridgeRequestSender()});
}

// A failing health check takes the ordinary error route in report(): an error body is printed
// whole, without the user's query, and the run ends as a failure that has already been reported.
// Scripts can therefore rely on the outcome of the run and need not parse the printed status.
Cmd GetGetHealthCheckStatusCommand(CommandContext& context) {
  return MakeOperationCommand<zqx::GetHealthCheckStatusOptions>(
      context,
      {.use = "status",
       .shortHelp = "Determine if service is running correctly.",
       .longHelp = "This resource differs from /status in that it will will always return a 500 error if the service "
                   "state is not OK.  This makes it simpler for service front ends (such as Bastivo) to detect a "
                   "failed service.",
       .flags = {},
       .send = GetHealthCheckStatusRequestSender()});
}

}  // namespace vexa::plugin::commands::zanticzqxv1
