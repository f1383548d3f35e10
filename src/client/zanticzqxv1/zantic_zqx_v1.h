// The typed client of version 1 of the Zantic clinical-text annotation service's REST API.
//
//   ZanticZqxV1Options options{.Authenticator = auth, .Version = "2024-01-01"};
//   auto client = NewZanticZqxV1UsingExternalConfig(options);
//   auto profiles = (*client)->GetProfiles(&getProfilesOptions);
//
// Each operation turns one options record into one HTTP request through the request core and
// the JSON answer into typed models.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "client/zanticzqxv1/models.h"
#include "client/zanticzqxv1/options_analysis.h"
#include "client/zanticzqxv1/options_flows.h"
#include "client/zanticzqxv1/options_profiles.h"
#include "client/zanticzqxv1/options_service.h"
#include "core/authenticator.h"
#include "core/base_service.h"
#include "core/call_error.h"
#include "core/detailed_response.h"
#include "core/model_fields.h"

namespace vexa::client::zanticzqxv1 {

// The key of the service's external configuration (ZANTIC_ZQX_URL, ZANTIC_ZQX_APIKEY, ...).
inline constexpr const char* DefaultServiceName = "zantic_zqx";
// The service's public endpoint; a setting of this build. Operation paths are appended to it.
inline constexpr const char* DefaultServiceURL = "https://us-east.zantic.cumulo.cloud/services/zantic/api";

struct ZanticZqxV1Options {
  static constexpr std::string_view kTypeName = "ZanticZqxV1Options";

  std::string ServiceName{};                             // empty: DefaultServiceName
  std::string URL{};                                     // empty: none given
  std::shared_ptr<core::Authenticator> Authenticator{};  // null: from the environment
  std::optional<std::string> Version{};                  // required (an empty text is accepted)
  std::string CredentialsFile{};                         // empty: the usual search
  // Answers are checked against their models but not kept as models: the response's Result shows
  // each model's form from the answer itself, and the result form's typed result stays empty.
  // For callers that only show results, so that a large answer is not held a second time.
  bool FormsOnly = false;

  static constexpr auto Fields() { return std::tuple{core::Param("Version", &ZanticZqxV1Options::Version).Required()}; }
};

// What the operations return: the result form (typed result, response, error) ...
template <class T>
struct ResultReturn {
  std::shared_ptr<T> Result{};                         // the same model as the response's Result
  std::shared_ptr<core::DetailedResponse> Response{};  // null when nothing came back
  std::optional<core::CallError> Error{};
};
// ... and the response form (the typed model, where there is one, is the response's Result).
struct ResponseReturn {
  std::shared_ptr<core::DetailedResponse> Response{};
  std::optional<core::CallError> Error{};
};

class ZanticZqxV1;

// Fills in the default service name and, when none is given, the authenticator from the
// environment (both written back into `options`), builds the client, applies the external
// configuration and then the explicit URL, which wins over both the default and the external one.
[[nodiscard]] std::expected<std::shared_ptr<ZanticZqxV1>, core::CallError> NewZanticZqxV1UsingExternalConfig(
    ZanticZqxV1Options& options);
// Uses only what the record holds.
[[nodiscard]] std::expected<std::shared_ptr<ZanticZqxV1>, core::CallError> NewZanticZqxV1(
    const ZanticZqxV1Options& options);

// The headers every operation adds after the caller's: only "User-Agent".
std::map<std::string, std::string> GetSdkHeaders();

class ZanticZqxV1 {
 public:
  std::shared_ptr<core::BaseService> Service{};
  std::string Version{};   // sent as the query parameter "version" by all but the health check
  bool FormsOnly = false;  // see ZanticZqxV1Options::FormsOnly

  // Refuses a URL wrapped in "{", "}" or "\"" and keeps the previous one.
  [[nodiscard]] Result<void> SetServiceURL(const std::string& url);
  std::string GetServiceURL() const { return Service->GetServiceURL(); }

  // Profiles
  ResultReturn<std::map<std::string, ZqxProfile>> GetProfiles(const GetProfilesOptions* options);
  ResponseReturn CreateProfile(const CreateProfileOptions* options);
  ResultReturn<ZqxProfile> GetProfilesByID(const GetProfilesByIdOptions* options);
  ResponseReturn UpdateProfile(const UpdateProfileOptions* options);
  ResponseReturn DeleteProfile(const DeleteProfileOptions* options);

  // Flows
  ResultReturn<std::map<std::string, ZqxFlow>> GetFlows(const GetFlowsOptions* options);
  ResponseReturn CreateFlows(const CreateFlowsOptions* options);
  ResultReturn<ZqxFlow> GetFlowsByID(const GetFlowsByIdOptions* options);
  ResponseReturn UpdateFlows(const UpdateFlowsOptions* options);
  ResponseReturn DeleteFlows(const DeleteFlowsOptions* options);

  // Analysis
  ResultReturn<AnalyticFlowBeanInput> RunPipeline(const RunPipelineOptions* options);
  ResultReturn<AnalyticFlowBeanInput> RunPipelineWithFlow(const RunPipelineWithFlowOptions* options);

  // Annotators, tenant artifacts, cartridges, health
  ResultReturn<std::map<std::string, AnnotatorDescription>> GetAnnotators(const GetAnnotatorsOptions* options);
  ResultReturn<AnnotatorDescription> GetAnnotatorsByID(const GetAnnotatorsByIdOptions* options);
  ResponseReturn DeleteUserSpecificArtifacts(const DeleteUserSpecificArtifactsOptions* options);
  ResultReturn<ListZqxCartridges> CartridgesGet(const CartridgesGetOptions* options);
  ResultReturn<DeployCartridgeResponse> CartridgesPostMultipart(const CartridgesPostMultipartOptions* options);
  ResultReturn<DeployCartridgeResponse> CartridgesPutMultipart(const CartridgesPutMultipartOptions* options);
  ResultReturn<ZqxCartridges> CartridgesGetID(const CartridgesGetIdOptions* options);
  ResultReturn<DeployCartridgeResponse> DeployCartridge(const DeployCartridgeOptions* options);
  ResultReturn<ServiceStatus> GetHealthCheckStatus(const GetHealthCheckStatusOptions* options);
};

}  // namespace vexa::client::zanticzqxv1
