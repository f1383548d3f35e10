// Profiles and flows: list, read by ID, create, replace, delete.
#include "client/zanticzqxv1/operation.h"

namespace vexa::client::zanticzqxv1 {
namespace {

using detail::Operation;
using detail::PutIfPresent;

// Lists, reads, creates, replaces and deletes profiles and flows through two parallel sets of five
// operations. The sets differ in path, in model and in the name of the list in the body. Each
// operation describes itself in a static Operation, passes it to detail::Send and hands the
// outcome to a decoder. The list and read operations return a typed result, while create, update
// and delete return only the response, with the model inside its Result. Create and update share
// configurationBody, so a change there affects four requests.
constexpr const char* kProfiles = "v1/profiles";
constexpr const char* kFlows = "v1/flows";

// Used by the four GET operations. Their static descriptions copy it on the first call, so
// operations must not run before this file's static initialisation.
const std::vector<std::pair<std::string, std::string>> kAcceptJson = {{"Accept", "application/json"}};
// Used by create and update, which send a JSON body. They set no Accept of their own, so one given
// in the caller's Headers stays as it is.
const std::vector<std::pair<std::string, std::string>> kContentJson = {{"Content-Type", "application/json"}};

// The body of a profile or flow: the present fields under their JSON names, the annotators or
// annotator flows under `listName`.
template <class List>
std::string configurationBody(const std::optional<std::string>& id, const std::optional<std::string>& name,
                              const std::optional<std::string>& description,
                              const std::optional<std::string>& publishedDate, const std::optional<bool>& publish,
                              const std::optional<std::string>& version, const std::optional<std::string>& cartridgeId,
                              const char* listName, const std::optional<List>& list) {
  // Six of the parameters are optional strings, so swapping two of them at a call still compiles
  // and puts a value under the wrong name. Keep the argument order in step with this signature.
  detail::BodyMembers body;
  PutIfPresent(body, "id", id);
  PutIfPresent(body, "name", name);
  PutIfPresent(body, "description", description);
  PutIfPresent(body, "publishedDate", publishedDate);
  // An unset flag is left out, but a flag set to false is sent. With only name "x" and publish
  // false set, the map holds "name" as a quoted text and "publish" as the bare word false, and
  // nothing else.
  PutIfPresent(body, "publish", publish);
  PutIfPresent(body, "version", version);
  PutIfPresent(body, "cartridgeId", cartridgeId);
  // The list name must differ from the seven names above, since a repeated name overwrites the
  // earlier entry. A present empty list is sent as [], an absent one not at all. Although put
  // last, "annotators" or "annotatorFlows" goes out first, because the map sorts by name.
  PutIfPresent(body, listName, list);
  return detail::BodyJSON(body);
}

}  // namespace

GetProfilesOptions NewGetProfilesOptions() {
  return {};
}
// Starts with nothing set; fields that stay unset are left out of the body.
CreateProfileOptions NewCreateProfileOptions() {
  return {};
}
// Takes the ID up front because it becomes the path parameter. The string is passed by value and
// moved into the record.
GetProfilesByIdOptions NewGetProfilesByIdOptions(std::string id) {
  return GetProfilesByIdOptions{}.SetID(std::move(id));
}
// This ID selects the profile to replace. The ID to be written in the body is a separate field,
// NewID.
UpdateProfileOptions NewUpdateProfileOptions(std::string id) {
  return UpdateProfileOptions{}.SetID(std::move(id));
}
DeleteProfileOptions NewDeleteProfileOptions(std::string id) {
  return DeleteProfileOptions{}.SetID(std::move(id));
}
GetFlowsOptions NewGetFlowsOptions() {
  return {};
}
CreateFlowsOptions NewCreateFlowsOptions() {
  return {};
}
GetFlowsByIdOptions NewGetFlowsByIdOptions(std::string id) {
  return GetFlowsByIdOptions{}.SetID(std::move(id));
}
UpdateFlowsOptions NewUpdateFlowsOptions(std::string id) {
  return UpdateFlowsOptions{}.SetID(std::move(id));
}
DeleteFlowsOptions NewDeleteFlowsOptions(std::string id) {
  return DeleteFlowsOptions{}.SetID(std::move(id));
}

// ---------------------------------------------------------------------------------------------
// Profiles

ResultReturn<std::map<std::string, ZqxProfile>> ZanticZqxV1::GetProfiles(const GetProfilesOptions* options) {
  // The answer is a JSON object whose member names become the map keys, so {"a": {...}, "b":
  // {...}} gives two entries. An answer that is not JSON gives an empty map, not a null result. If
  // an entry fails to decode, the error comes with the entries decoded before it.
  static const Operation<GetProfilesOptions> op{
      .paramName = "getProfilesOptions", .method = "GET", .pathSegment = kProfiles, .ownHeaders = kAcceptJson};
  return detail::DecodeMapResult<ZqxProfile>(*this, detail::Send(*this, options, op));
}

ResponseReturn ZanticZqxV1::CreateProfile(const CreateProfileOptions* options) {
  using O = CreateProfileOptions;
  // Without a pathParameter the request goes to the collection itself; an ID set in the record
  // travels only in the body.
  static const Operation<O> op{
      .paramName = "createProfileOptions",
      .method = "POST",
      .pathSegment = kProfiles,
      .ownHeaders = kContentJson,
      .fill = [](const O& o, core::RequestBuilder& builder) {
        return builder.SetBodyContentJSONText(configurationBody(o.ID, o.Name, o.Description, o.PublishedDate, o.Publish,
                                                                o.Version, o.CartridgeID, "annotators", o.Annotators));
      }};
  // DecodeResponse decodes as DecodeResult does and then drops the separate typed pointer; the
  // response's Result still holds the model.
  return detail::DecodeResponse<ZqxProfile>(*this, detail::Send(*this, options, op));
}

ResultReturn<ZqxProfile> ZanticZqxV1::GetProfilesByID(const GetProfilesByIdOptions* options) {
  using O = GetProfilesByIdOptions;
  // Designated initialisers must follow the member order of Operation, and members left out keep
  // their defaults, so "version" is sent here.
  static const Operation<O> op{.paramName = "getProfilesByIdOptions",
                               .method = "GET",
                               .pathSegment = kProfiles,
                               .pathParameter = &O::ID,
                               .ownHeaders = kAcceptJson};
  return detail::DecodeResult<ZqxProfile>(*this, detail::Send(*this, options, op));
}

ResponseReturn ZanticZqxV1::UpdateProfile(const UpdateProfileOptions* options) {
  using O = UpdateProfileOptions;
  static const Operation<O> op{.paramName = "updateProfileOptions",
                               .method = "PUT",
                               .pathSegment = kProfiles,
                               .pathParameter = &O::ID,
                               .ownHeaders = kContentJson,
                               .fill = [](const O& o, core::RequestBuilder& builder) {
                                 // The body takes only the New fields. With ID "p1" and NewID
                                 // "p2", the path parameter is p1 and the body's "id" is p2; with
                                 // NewID unset the body has no "id", as the path ID is not copied
                                 // into it.
                                 return builder.SetBodyContentJSONText(configurationBody(
                                     o.NewID, o.NewName, o.NewDescription, o.NewPublishedDate, o.NewPublish,
                                     o.NewVersion, o.NewCartridgeID, "annotators", o.NewAnnotators));
                               }};
  return detail::DecodeResponse<ZqxProfile>(*this, detail::Send(*this, options, op));
}

ResponseReturn ZanticZqxV1::DeleteProfile(const DeleteProfileOptions* options) {
  using O = DeleteProfileOptions;
  // Has no body and no headers of its own. The answer is still decoded as a profile, but one that
  // is not JSON is no error: the response then keeps it in RawResult.
  static const Operation<O> op{
      .paramName = "deleteProfileOptions", .method = "DELETE", .pathSegment = kProfiles, .pathParameter = &O::ID};
  return detail::DecodeResponse<ZqxProfile>(*this, detail::Send(*this, options, op));
}

// ---------------------------------------------------------------------------------------------
// Flows

ResultReturn<std::map<std::string, ZqxFlow>> ZanticZqxV1::GetFlows(const GetFlowsOptions* options) {
  // Follows the same path as GetProfiles, with ZqxFlow as the map's value type.
  static const Operation<GetFlowsOptions> op{
      .paramName = "getFlowsOptions", .method = "GET", .pathSegment = kFlows, .ownHeaders = kAcceptJson};
  return detail::DecodeMapResult<ZqxFlow>(*this, detail::Send(*this, options, op));
}

ResponseReturn ZanticZqxV1::CreateFlows(const CreateFlowsOptions* options) {
  using O = CreateFlowsOptions;
  // Differs from CreateProfile in the path and in "annotatorFlows"; the element type of the list
  // is deduced from the record's field.
  static const Operation<O> op{.paramName = "createFlowsOptions",
                               .method = "POST",
                               .pathSegment = kFlows,
                               .ownHeaders = kContentJson,
                               .fill = [](const O& o, core::RequestBuilder& builder) {
                                 return builder.SetBodyContentJSONText(
                                     configurationBody(o.ID, o.Name, o.Description, o.PublishedDate, o.Publish,
                                                       o.Version, o.CartridgeID, "annotatorFlows", o.AnnotatorFlows));
                               }};
  return detail::DecodeResponse<ZqxFlow>(*this, detail::Send(*this, options, op));
}

ResultReturn<ZqxFlow> ZanticZqxV1::GetFlowsByID(const GetFlowsByIdOptions* options) {
  using O = GetFlowsByIdOptions;
  static const Operation<O> op{.paramName = "getFlowsByIdOptions",
                               .method = "GET",
                               .pathSegment = kFlows,
                               .pathParameter = &O::ID,
                               .ownHeaders = kAcceptJson};
  return detail::DecodeResult<ZqxFlow>(*this, detail::Send(*this, options, op));
}

ResponseReturn ZanticZqxV1::UpdateFlows(const UpdateFlowsOptions* options) {
  using O = UpdateFlowsOptions;
  // Uses the same split as UpdateProfile: ID goes into the path, the New fields into the body.
  static const Operation<O> op{.paramName = "updateFlowsOptions",
                               .method = "PUT",
                               .pathSegment = kFlows,
                               .pathParameter = &O::ID,
                               .ownHeaders = kContentJson,
                               .fill = [](const O& o, core::RequestBuilder& builder) {
                                 return builder.SetBodyContentJSONText(configurationBody(
                                     o.NewID, o.NewName, o.NewDescription, o.NewPublishedDate, o.NewPublish,
                                     o.NewVersion, o.NewCartridgeID, "annotatorFlows", o.NewAnnotatorFlows));
                               }};
  return detail::DecodeResponse<ZqxFlow>(*this, detail::Send(*this, options, op));
}

ResponseReturn ZanticZqxV1::DeleteFlows(const DeleteFlowsOptions* options) {
  using O = DeleteFlowsOptions;
  // As with profiles, the answer is decoded, here as a ZqxFlow.
  static const Operation<O> op{
      .paramName = "deleteFlowsOptions", .method = "DELETE", .pathSegment = kFlows, .pathParameter = &O::ID};
  return detail::DecodeResponse<ZqxFlow>(*this, detail::Send(*this, options, op));
}

}  // namespace vexa::client::zanticzqxv1
