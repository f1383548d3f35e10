/*
 * Builds the request records and decodes the JSON of the configuration and status models. The four
 * New functions fill a record from their arguments and pass it through one shared validation step,
 * returning record and outcome together. They nest from the inside out: an Annotator goes into a
 * FlowEntry, entries into a Flow, and the Flow into an AnnotatorFlow. The Unmarshal functions all
 * forward to one generic decoder, which gets the model type from the result argument. No state is
 * shared between calls.
 */
#include "client/zanticzqxv1/models_config.h"

#include <utility>

namespace vexa::client::zanticzqxv1 {

namespace {

constexpr std::string_view kRequiredParameters = "required parameters";

// Validation failure is reported beside the record, not instead of it: the caller gets the filled
// record either way and must look at error, which is empty on success.
template <class T>
Validated<T> checked(T record) {
  Validated<T> out{std::move(record), std::nullopt};
  // Validates out.record, since the parameter has already been moved from by this point.
  if (auto r = core::ValidateStruct(out.record, kRequiredParameters); !r) out.error = r.error();
  return out;
}

}  // namespace

Validated<Annotator> NewAnnotator(std::string name) {
  Annotator annotator;
  // Sets the optional even for an empty name, so the required member is present in every record
  // made here.
  annotator.Name = std::move(name);
  return checked(std::move(annotator));
}

Validated<FlowEntry> NewFlowEntry(std::optional<Annotator> annotator) {
  FlowEntry entry;
  entry.Annotator = std::move(annotator);
  return checked(std::move(entry));
}

Validated<Flow> NewFlow(std::vector<FlowEntry> elements, std::optional<bool> async) {
  Flow flow;
  // An empty vector still makes Elements present, as an empty list; async given as nullopt stays
  // absent.
  flow.Elements = std::move(elements);
  flow.Async = async;
  return checked(std::move(flow));
}

Validated<AnnotatorFlow> NewAnnotatorFlow(std::optional<Flow> flow) {
  AnnotatorFlow annotatorFlow;
  // With nullopt the member marked Required in AnnotatorFlow stays absent, which is the case the
  // validation looks for.
  annotatorFlow.Flow = std::move(flow);
  return checked(std::move(annotatorFlow));
}

Result<void> UnmarshalZqxProfile(const platform::json::Value& raw, std::optional<ZqxProfile>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalZqxFlow(const platform::json::Value& raw, std::optional<ZqxFlow>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalAnnotator(const platform::json::Value& raw, std::optional<Annotator>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalConfigurationEntity(const platform::json::Value& raw,
                                          std::optional<ConfigurationEntity>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalEntity(const platform::json::Value& raw, std::optional<Entity>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalAnnotatorFlow(const platform::json::Value& raw, std::optional<AnnotatorFlow>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalFlow(const platform::json::Value& raw, std::optional<Flow>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalFlowEntry(const platform::json::Value& raw, std::optional<FlowEntry>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalAnnotatorDescription(const platform::json::Value& raw,
                                           std::optional<AnnotatorDescription>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalZqxCartridges(const platform::json::Value& raw, std::optional<ZqxCartridges>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalListZqxCartridges(const platform::json::Value& raw, std::optional<ListZqxCartridges>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalDeployCartridgeResponse(const platform::json::Value& raw,
                                              std::optional<DeployCartridgeResponse>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalServiceStatus(const platform::json::Value& raw, std::optional<ServiceStatus>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalServiceError(const platform::json::Value& raw, std::optional<ServiceError>& result) {
  return core::UnmarshalAs(raw, result);
}

}  // namespace vexa::client::zanticzqxv1
