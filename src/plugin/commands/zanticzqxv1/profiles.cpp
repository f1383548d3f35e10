// Profile commands: list, create, read, replace and delete stored profiles.
#include "plugin/commands/zanticzqxv1/long_help.h"
#include "plugin/commands/zanticzqxv1/operations.h"

namespace vexa::plugin::commands::zanticzqxv1 {

// Defines the commands over stored profiles as data for the shared runner: each request sender
// ties an options type to one client method, and each command pairs a sender with its help texts
// and flags. On a run, the runner prepares the client, lets the setters of the given flags fill a
// fresh options record, passes that record to the sender and reports the outcome. Sender keeps the
// response and the error and drops the typed result, because report() takes what it prints from
// the response. A setter must therefore write to the same options type that its command's sender
// accepts.
RequestSender<zqx::GetProfilesOptions> GetProfilesRequestSender() {
  return Sender<zqx::GetProfilesOptions>([](auto& c, auto* o) { return c.GetProfiles(o); });
}
RequestSender<zqx::CreateProfileOptions> CreateProfileRequestSender() {
  return Sender<zqx::CreateProfileOptions>([](auto& c, auto* o) { return c.CreateProfile(o); });
}
RequestSender<zqx::GetProfilesByIdOptions> GetProfilesByIDRequestSender() {
  return Sender<zqx::GetProfilesByIdOptions>([](auto& c, auto* o) { return c.GetProfilesByID(o); });
}
RequestSender<zqx::UpdateProfileOptions> UpdateProfileRequestSender() {
  return Sender<zqx::UpdateProfileOptions>([](auto& c, auto* o) { return c.UpdateProfile(o); });
}
RequestSender<zqx::DeleteProfileOptions> DeleteProfileRequestSender() {
  return Sender<zqx::DeleteProfileOptions>([](auto& c, auto* o) { return c.DeleteProfile(o); });
}

// With no flags there is nothing to copy, so the client receives a value-initialized options
// record. printsOk keeps its default of false, so the answer itself is printed, with the user's
// query applied.
Cmd GetGetProfilesCommand(CommandContext& context) {
  return MakeOperationCommand<zqx::GetProfilesOptions>(
      context, {.use = "profiles",
                .shortHelp = "Get list of available persisted profiles.",
                .longHelp = "Returns a summary including ID and description of the available persisted profiles.",
                .flags = {},
                .send = GetProfilesRequestSender()});
}

// Every flag is optional here; one that is left out does not reach its setter, so its field stays
// as the new record had it. --id is a TextFlag because it does not address an existing object: it
// skips CheckPathValue, and an explicitly empty value is copied as given.
Cmd GetCreateProfileCommand(CommandContext& context) {
  using O = zqx::CreateProfileOptions;
  // The value of --annotators must be a JSON array: "[]" calls SetAnnotators with an empty vector,
  // while "{}" is refused. One element that fails to decode ends the run before the setter is
  // called, so no partial list is sent. The second "annotators" is the label used in error
  // messages and plays no part in matching the flag.
  return MakeOperationCommand<O>(
      context,
      {.use = "profile-create [--id ID] [--name NAME] [--description DESCRIPTION] [--published-date PUBLISHED_DATE] "
              "[--publish PUBLISH] [--create-profile-version CREATE_PROFILE_VERSION] [--cartridge-id CARTRIDGE_ID] "
              "[--annotators ANNOTATORS]",
       .shortHelp = "Persist a new profile.",
       .longHelp = kCreateProfileLongHelp,
       .flags = {TextFlag<O>("id", "Profile ID.", [](O& o, const std::string& v) { o.SetID(v); }),
                 TextFlag<O>("name", "Profile name.", [](O& o, const std::string& v) { o.SetName(v); }),
                 TextFlag<O>("description", "Profile description.",
                             [](O& o, const std::string& v) { o.SetDescription(v); }),
                 TextFlag<O>("published-date", "Published date.",
                             [](O& o, const std::string& v) { o.SetPublishedDate(v); }),
                 BoolFlag<O>("publish", "Publish: true or false.", [](O& o, bool v) { o.SetPublish(v); }),
                 TextFlag<O>("create-profile-version", "Profile version.",
                             [](O& o, const std::string& v) { o.SetVersion(v); }),
                 TextFlag<O>("cartridge-id", "Cartridge ID.", [](O& o, const std::string& v) { o.SetCartridgeID(v); }),
                 JsonListFlag<O, zqx::Annotator>(
                     "annotators", "Annotator definition.", "annotators",
                     [](O& o, std::vector<zqx::Annotator> v) { o.SetAnnotators(std::move(v)); })},
       .send = CreateProfileRequestSender()});
}

// The ID becomes part of the request path, so PathFlag checks it before SetID runs. "a/b" passes,
// "a/../b" is refused at its second segment, and an empty value is refused because it would
// address the collection instead of one profile.
Cmd GetGetProfilesByIDCommand(CommandContext& context) {
  using O = zqx::GetProfilesByIdOptions;
  return MakeOperationCommand<O>(context,
                                 {.use = "profile --id ID",
                                  .shortHelp = "Get details of a specific profile.",
                                  .longHelp = "Using the specified profile ID, retrieves the profile definition.",
                                  .flags = {PathFlag<O>(
                                      "id", "Profile ID.", [](O& o, const std::string& v) { o.SetID(v); }, true)},
                                  .send = GetProfilesByIDRequestSender()});
}

// Nothing here reads the stored profile first, so omitted flags are not filled in from it. Since
// the update replaces the whole definition, a caller who changes one field has to give the others
// again.
Cmd GetUpdateProfileCommand(CommandContext& context) {
  using O = zqx::UpdateProfileOptions;
  return MakeOperationCommand<O>(
      context,
      {.use = "profile-update --id ID [--name NEW_NAME] [--description NEW_DESCRIPTION] [--published-date "
              "NEW_PUBLISHED_DATE] [--publish NEW_PUBLISH] [--version NEW_VERSION] [--cartridge-id NEW_CARTRIDGE_ID] "
              "[--annotators NEW_ANNOTATORS]",
       .shortHelp = "Update a persisted profile.",
       .longHelp = "Using the specified Profile ID, updates the profile definition.  This is a complete replacement of "
                   "the existing profile definition using the JSON object provided in the request body.",
       .flags = {PathFlag<O>(
                     "id", "Profile ID.",
                     [](O& o, const std::string& v) {
                       o.SetID(v);
                       // The one --id value fills both the ID that addresses the profile and the
                       // ID in its new definition. With "--id p1" both are p1, so this command
                       // cannot rename a profile.
                       o.SetNewID(v);
                     },
                     true),
                 TextFlag<O>("name", "New profile name.", [](O& o, const std::string& v) { o.SetNewName(v); }),
                 TextFlag<O>("description", "New profile description.",
                             [](O& o, const std::string& v) { o.SetNewDescription(v); }),
                 TextFlag<O>("published-date", "New published date.",
                             [](O& o, const std::string& v) { o.SetNewPublishedDate(v); }),
                 BoolFlag<O>("publish", "New publish setting: true or false.",
                             [](O& o, bool v) { o.SetNewPublish(v); }),
                 TextFlag<O>("version", "New profile version.", [](O& o, const std::string& v) { o.SetNewVersion(v); }),
                 TextFlag<O>("cartridge-id", "New cartridge ID.",
                             [](O& o, const std::string& v) { o.SetNewCartridgeID(v); }),
                 JsonListFlag<O, zqx::Annotator>(
                     "annotators", "New annotator definition.", "new_annotators",
                     [](O& o, std::vector<zqx::Annotator> v) { o.SetNewAnnotators(std::move(v)); })},
       .send = UpdateProfileRequestSender()});
}

// printsOk makes a successful run print the success line instead of the answer. report() looks at
// errors first, so a failed delete shows its error and not "OK".
Cmd GetDeleteProfileCommand(CommandContext& context) {
  using O = zqx::DeleteProfileOptions;
  return MakeOperationCommand<O>(
      context, {.use = "profile-delete --id ID",
                .shortHelp = "Delete a persisted profile.",
                .longHelp = "Using the specified profile ID, deletes the profile from the list of persisted profiles.",
                .flags = {PathFlag<O>(
                    "id", "Profile ID.", [](O& o, const std::string& v) { o.SetID(v); }, true)},
                .send = DeleteProfileRequestSender(),
                .printsOk = true});
}

}  // namespace vexa::plugin::commands::zanticzqxv1
