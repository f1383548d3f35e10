// Flow commands: list, create, read, replace and delete stored annotator flows.
#include "plugin/commands/zanticzqxv1/long_help.h"
#include "plugin/commands/zanticzqxv1/operations.h"

namespace vexa::plugin::commands::zanticzqxv1 {

// Used by GetGetFlowsCommand. The options type is needed even though that command sets nothing on
// it, since the client call takes a pointer to it.
RequestSender<zqx::GetFlowsOptions> GetFlowsRequestSender() {
  return Sender<zqx::GetFlowsOptions>([](auto& c, auto* o) { return c.GetFlows(o); });
}
// Names the client call for flow-create. The flag setters of GetCreateFlowsCommand fill the same
// options type that this call receives.
RequestSender<zqx::CreateFlowsOptions> CreateFlowsRequestSender() {
  return Sender<zqx::CreateFlowsOptions>([](auto& c, auto* o) { return c.CreateFlows(o); });
}
// The function says ByID while the options type says ById; both spellings are in use and have to
// be matched exactly.
RequestSender<zqx::GetFlowsByIdOptions> GetFlowsByIDRequestSender() {
  return Sender<zqx::GetFlowsByIdOptions>([](auto& c, auto* o) { return c.GetFlowsByID(o); });
}
// The UpdateFlows call receives one options object that holds both the ID of the flow and the new
// values, as set up in GetUpdateFlowsCommand.
RequestSender<zqx::UpdateFlowsOptions> UpdateFlowsRequestSender() {
  return Sender<zqx::UpdateFlowsOptions>([](auto& c, auto* o) { return c.UpdateFlows(o); });
}
// The lambda returns whatever DeleteFlows returns, as the other senders do; the different
// treatment of a delete lies in the printsOk member of its operation.
RequestSender<zqx::DeleteFlowsOptions> DeleteFlowsRequestSender() {
  return Sender<zqx::DeleteFlowsOptions>([](auto& c, auto* o) { return c.DeleteFlows(o); });
}

// The doubled Get is intended: the operation is called GetFlows, and the builder's name wraps it
// in Get and Command.
Cmd GetGetFlowsCommand(CommandContext& context) {
  // The flag list is empty, so this command adds no flags of its own. The options type is written
  // out once in the call, as no alias is needed for a single use.
  return MakeOperationCommand<zqx::GetFlowsOptions>(
      context, {.use = "flows",
                .shortHelp = "Get list of available persisted flows.",
                .longHelp = "Returns a summary including ID and description of the available persisted flows.",
                .flags = {},
                .send = GetFlowsRequestSender()});
}

// The ID is an optional text flag here, not a path flag as in the commands for an existing flow,
// because a new flow may have its ID generated from its name, as the long help explains.
Cmd GetCreateFlowsCommand(CommandContext& context) {
  using O = zqx::CreateFlowsOptions;
  // The version flag is spelled create-flows-version although it fills SetVersion, whereas
  // flow-update calls its flag version. Scripts depend on these spellings, so the usage text and
  // the flag name must change together. The published date is handed on as text; nothing here
  // parses it.
  return MakeOperationCommand<O>(
      context,
      {.use = "flow-create [--id ID] [--name NAME] [--description DESCRIPTION] [--published-date PUBLISHED_DATE] "
              "[--publish PUBLISH] [--create-flows-version CREATE_FLOW_VERSION] [--cartridge-id CARTRIDGE_ID] "
              "[--annotator-flows ANNOTATOR_FLOWS]",
       .shortHelp = "Persist a new flow.",
       .longHelp = kCreateFlowsLongHelp,
       .flags =
           {TextFlag<O>("id", "Flow ID.", [](O& o, const std::string& v) { o.SetID(v); }),
            TextFlag<O>("name", "Flow name.", [](O& o, const std::string& v) { o.SetName(v); }),
            TextFlag<O>("description", "Flow description.", [](O& o, const std::string& v) { o.SetDescription(v); }),
            TextFlag<O>("published-date", "Published date.", [](O& o, const std::string& v) { o.SetPublishedDate(v); }),
            BoolFlag<O>("publish", "Publish: true or false.", [](O& o, bool v) { o.SetPublish(v); }),
            TextFlag<O>("create-flows-version", "Flow version.", [](O& o, const std::string& v) { o.SetVersion(v); }),
            TextFlag<O>("cartridge-id", "Cartridge ID.", [](O& o, const std::string& v) { o.SetCartridgeID(v); }),
            JsonListFlag<O, zqx::AnnotatorFlow>(
                "annotator-flows", "Flow definition.", "annotator_flows",
                [](O& o, std::vector<zqx::AnnotatorFlow> v) { o.SetAnnotatorFlows(std::move(v)); })},
       .send = CreateFlowsRequestSender()});
}

// Reads one flow, where GetGetFlowsCommand lists them. The ID is its sole flag.
Cmd GetGetFlowsByIDCommand(CommandContext& context) {
  using O = zqx::GetFlowsByIdOptions;
  // The trailing true on the path flag goes with the missing brackets around --id in the usage
  // text; the optional flags of the other flow commands leave that argument out.
  return MakeOperationCommand<O>(context, {.use = "flow --id ID",
                                           .shortHelp = "Get details of a specific flow.",
                                           .longHelp = "Using the specified Flow ID, retrieves the flow definition.",
                                           .flags = {PathFlag<O>(
                                               "id", "Flow ID.", [](O& o, const std::string& v) { o.SetID(v); }, true)},
                                           .send = GetFlowsByIDRequestSender()});
}

// Apart from the ID, the setters are the SetNew ones: they describe the definition that takes the
// place of the stored one. The long help calls this a complete replacement, so do not present it
// to users as a merge of the flags given.
Cmd GetUpdateFlowsCommand(CommandContext& context) {
  using O = zqx::UpdateFlowsOptions;
  // The third argument of the list flag is new_annotator_flows here but annotator_flows in
  // flow-create, while the flag name is the same in both. It is therefore not derived from the
  // flag name and has to be set by hand.
  return MakeOperationCommand<O>(
      context,
      {.use = "flow-update --id ID [--name NEW_NAME] [--description NEW_DESCRIPTION] [--published-date "
              "NEW_PUBLISHED_DATE] [--publish NEW_PUBLISH] [--version NEW_VERSION] [--cartridge-id NEW_CARTRIDGE_ID] "
              "[--annotator-flows NEW_ANNOTATOR_FLOWS]",
       .shortHelp = "Update a persisted flow.",
       .longHelp = "Using the specified Flow ID, updates the persisted flow definition.  This is a complete "
                   "replacement of the existing flow definition using the JSON object provided in the request body.",
       .flags = {PathFlag<O>(
                     "id", "Flow ID.",
                     [](O& o, const std::string& v) {
                       // This ID selects the stored flow that is to be updated.
                       o.SetID(v);
                       // The same value also goes into the new definition, so that its ID agrees
                       // with the one selected. With --id flow_simple both become flow_simple; the
                       // command has no flag to give the new definition another ID.
                       o.SetNewID(v);
                     },
                     true),
                 TextFlag<O>("name", "New flow name.", [](O& o, const std::string& v) { o.SetNewName(v); }),
                 TextFlag<O>("description", "New flow description.",
                             [](O& o, const std::string& v) { o.SetNewDescription(v); }),
                 TextFlag<O>("published-date", "New published date.",
                             [](O& o, const std::string& v) { o.SetNewPublishedDate(v); }),
                 BoolFlag<O>("publish", "New publish setting: true or false.",
                             [](O& o, bool v) { o.SetNewPublish(v); }),
                 TextFlag<O>("version", "New flow version.", [](O& o, const std::string& v) { o.SetNewVersion(v); }),
                 TextFlag<O>("cartridge-id", "New cartridge ID.",
                             [](O& o, const std::string& v) { o.SetNewCartridgeID(v); }),
                 JsonListFlag<O, zqx::AnnotatorFlow>(
                     "annotator-flows", "New flow definition.", "new_annotator_flows",
                     [](O& o, std::vector<zqx::AnnotatorFlow> v) { o.SetNewAnnotatorFlows(std::move(v)); })},
       .send = UpdateFlowsRequestSender()});
}

// Only the ID is needed to delete a flow, so the options carry no part of its definition.
Cmd GetDeleteFlowsCommand(CommandContext& context) {
  using O = zqx::DeleteFlowsOptions;
  // This is the one flow command that sets printsOk; the others omit it and get the member's
  // default. As a designated member it has to come after send, in declaration order.
  return MakeOperationCommand<O>(
      context, {.use = "flow-delete --id ID",
                .shortHelp = "Delete a persisted flow.",
                .longHelp = "Using the specified Flow ID, deletes the flow from the list of persisted flows.",
                .flags = {PathFlag<O>(
                    "id", "Flow ID.", [](O& o, const std::string& v) { o.SetID(v); }, true)},
                .send = DeleteFlowsRequestSender(),
                .printsOk = true});
}

}  // namespace vexa::plugin::commands::zanticzqxv1
