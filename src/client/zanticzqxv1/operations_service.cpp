// Annotators, tenant artifacts, cartridges and the health check.
#include "client/zanticzqxv1/operation.h"

namespace vexa::client::zanticzqxv1 {
namespace {

using detail::Operation;

// Reads annotators and cartridges, uploads cartridge archives, deletes user data and asks for the
// service's health. The three uploads get their description from uploadOperation, which refuses a
// record without an archive and adds the file as form data. The other operations spell out their
// own static description. Apart from the deletion, every operation hands what detail::Send returns
// to a decoder.
const std::vector<std::pair<std::string, std::string>> kAcceptJson = {{"Accept", "application/json"}};

// Send runs this after validation and before it starts a request, so nothing is built or sent
// without a file. It tests only that the pointer is set, not that the file has content.
template <class O>
Result<void> requireArchive(const O& o) {
  if (o.ArchiveFile == nullptr) return Fail("Archive File must be supplied");
  return {};
}

// One part "archive_file" with the fixed file name "filename", whatever the file is called.
template <class O>
void addArchive(const O& o, core::RequestBuilder& builder) {
  builder.AddFormData("archive_file", "filename", o.ArchiveFileContentType.value_or(""), core::Contents(o.ArchiveFile));
}

// The returned description keeps the name, method and segment as views and pointers without
// copying the text. The callers store it in a static, so these arguments must live as long as the
// program, as string literals do.
template <class O>
Operation<O> uploadOperation(std::string_view paramName, const char* method, const char* segment) {
  return Operation<O>{.paramName = paramName,
                      .method = method,
                      .pathSegment = segment,
                      .ownHeaders = kAcceptJson,
                      .precondition = requireArchive<O>,
                      .fill = [](const O& o, core::RequestBuilder& builder) -> Result<void> {
                        // The test is made at compile time: for an options type without an Update
                        // member the branch is discarded, so one template serves the different
                        // upload records. Where the member exists, false is sent as update=false
                        // and an unset value adds no query.
                        if constexpr (requires { o.Update; }) {
                          if (o.Update) builder.AddQuery("update", detail::BoolText(*o.Update));
                        }
                        // The archive pointer is known to be set here, because the precondition
                        // has already passed.
                        addArchive(o, builder);
                        return {};
                      }};
}

}  // namespace

GetAnnotatorsOptions NewGetAnnotatorsOptions() {
  return {};
}
GetAnnotatorsByIdOptions NewGetAnnotatorsByIdOptions(std::string id) {
  return GetAnnotatorsByIdOptions{}.SetID(std::move(id));
}
DeleteUserSpecificArtifactsOptions NewDeleteUserSpecificArtifactsOptions() {
  return {};
}
CartridgesGetOptions NewCartridgesGetOptions() {
  return {};
}
// Starts empty, so the caller must set ArchiveFile before sending; the same goes for the PUT and
// deploy records.
CartridgesPostMultipartOptions NewCartridgesPostMultipartOptions() {
  return {};
}
CartridgesPutMultipartOptions NewCartridgesPutMultipartOptions() {
  return {};
}
CartridgesGetIdOptions NewCartridgesGetIdOptions(std::string id) {
  return CartridgesGetIdOptions{}.SetID(std::move(id));
}
DeployCartridgeOptions NewDeployCartridgeOptions() {
  return {};
}
GetHealthCheckStatusOptions NewGetHealthCheckStatusOptions() {
  return {};
}

ResultReturn<std::map<std::string, AnnotatorDescription>> ZanticZqxV1::GetAnnotators(
    const GetAnnotatorsOptions* options) {
  // Sets no headers of its own, so an Accept header here comes from the caller's Headers.
  static const Operation<GetAnnotatorsOptions> op{
      .paramName = "getAnnotatorsOptions", .method = "GET", .pathSegment = "v1/annotators"};
  return detail::DecodeMapResult<AnnotatorDescription>(*this, detail::Send(*this, options, op));
}

ResultReturn<AnnotatorDescription> ZanticZqxV1::GetAnnotatorsByID(const GetAnnotatorsByIdOptions* options) {
  using O = GetAnnotatorsByIdOptions;
  static const Operation<O> op{.paramName = "getAnnotatorsByIdOptions",
                               .method = "GET",
                               .pathSegment = "v1/annotators",
                               .pathParameter = &O::ID};
  return detail::DecodeResult<AnnotatorDescription>(*this, detail::Send(*this, options, op));
}

ResponseReturn ZanticZqxV1::DeleteUserSpecificArtifacts(const DeleteUserSpecificArtifactsOptions* options) {
  // With decodeAnswer false there is no model to build, so the outcome of Send is returned
  // directly.
  static const Operation<DeleteUserSpecificArtifactsOptions> op{.paramName = "deleteUserSpecificArtifactsOptions",
                                                                .method = "DELETE",
                                                                .pathSegment = "v1/user_data",
                                                                .decodeAnswer = false};
  return detail::Send(*this, options, op);
}

ResultReturn<ListZqxCartridges> ZanticZqxV1::CartridgesGet(const CartridgesGetOptions* options) {
  // The answer is one ListZqxCartridges model, not a map keyed by name as for annotators, so an
  // answer that is not JSON gives a null result instead of an empty map.
  static const Operation<CartridgesGetOptions> op{
      .paramName = "cartridgesGetOptions", .method = "GET", .pathSegment = "v1/cartridges", .ownHeaders = kAcceptJson};
  return detail::DecodeResult<ListZqxCartridges>(*this, detail::Send(*this, options, op));
}

ResultReturn<DeployCartridgeResponse> ZanticZqxV1::CartridgesPostMultipart(
    const CartridgesPostMultipartOptions* options) {
  // POST and PUT share the path v1/cartridges, so the method alone tells the service which of the
  // two is meant.
  static const auto op =
      uploadOperation<CartridgesPostMultipartOptions>("cartridgesPostMultipartOptions", "POST", "v1/cartridges");
  return detail::DecodeResult<DeployCartridgeResponse>(*this, detail::Send(*this, options, op));
}

ResultReturn<DeployCartridgeResponse> ZanticZqxV1::CartridgesPutMultipart(
    const CartridgesPutMultipartOptions* options) {
  static const auto op =
      uploadOperation<CartridgesPutMultipartOptions>("cartridgesPutMultipartOptions", "PUT", "v1/cartridges");
  return detail::DecodeResult<DeployCartridgeResponse>(*this, detail::Send(*this, options, op));
}

ResultReturn<ZqxCartridges> ZanticZqxV1::CartridgesGetID(const CartridgesGetIdOptions* options) {
  using O = CartridgesGetIdOptions;
  static const Operation<O> op{.paramName = "cartridgesGetIdOptions",
                               .method = "GET",
                               .pathSegment = "v1/cartridges",
                               .pathParameter = &O::ID,
                               .ownHeaders = kAcceptJson};
  return detail::DecodeResult<ZqxCartridges>(*this, detail::Send(*this, options, op));
}

ResultReturn<DeployCartridgeResponse> ZanticZqxV1::DeployCartridge(const DeployCartridgeOptions* options) {
  // Same upload steps as for cartridges, but posted to v1/deploy.
  static const auto op = uploadOperation<DeployCartridgeOptions>("deployCartridgeOptions", "POST", "v1/deploy");
  return detail::DecodeResult<DeployCartridgeResponse>(*this, detail::Send(*this, options, op));
}

ResultReturn<ServiceStatus> ZanticZqxV1::GetHealthCheckStatus(const GetHealthCheckStatusOptions* options) {
  using O = GetHealthCheckStatusOptions;
  // The only operation here that leaves out the "version" query. The lambda states its return type
  // because the compiler cannot deduce one from "return {}".
  static const Operation<O> op{.paramName = "getHealthCheckStatusOptions",
                               .method = "GET",
                               .pathSegment = "v1/status/health_check",
                               .sendVersion = false,
                               .ownHeaders = kAcceptJson,
                               .fill = [](const O& o, core::RequestBuilder& builder) -> Result<void> {
                                 // Runs after ownHeaders are set, so the caller's value replaces
                                 // application/json instead of adding a second Accept header.
                                 if (o.Accept) detail::SetHeader(builder, "Accept", *o.Accept);
                                 if (o.Format) builder.AddQuery("format", *o.Format);
                                 return {};
                               }};
  // If the chosen Accept or Format brings an answer that is not JSON, the typed result is null
  // without an error, and the body is found in the response's RawResult.
  return detail::DecodeResult<ServiceStatus>(*this, detail::Send(*this, options, op));
}

}  // namespace vexa::client::zanticzqxv1
