// Configuration and status models: profiles, flows, annotators, cartridges, health, errors.
#pragma once

#include "client/zanticzqxv1/models_common.h"

namespace vexa::client::zanticzqxv1 {

// Same four members as Entity but a separate type, so the two cannot be mixed up: this one fills
// Annotator::Configurations and AnnotatorFlow::GlobalConfigurations, while Entity fills
// AnnotatorFlow::Data.
struct ConfigurationEntity {
  static constexpr std::string_view kTypeName = "ConfigurationEntity";
  OptText ID;
  OptText Type;
  // Spelled Uid here and UID in the span models, though the JSON key is "uid" in both. Templates
  // that expect M::UID therefore do not accept this type.
  OptInt Uid;
  OptInt Mergeid;

  static constexpr auto Fields() {
    return std::tuple{Member("id", &ConfigurationEntity::ID), Member("type", &ConfigurationEntity::Type),
                      Member("uid", &ConfigurationEntity::Uid), Member("mergeid", &ConfigurationEntity::Mergeid)};
  }
};

// Element type of the lists in AnnotatorFlow::Data. A change to its members does not reach
// ConfigurationEntity, which has to be edited separately.
struct Entity {
  static constexpr std::string_view kTypeName = "Entity";
  OptText ID;
  OptText Type;
  OptInt Uid;
  OptInt Mergeid;

  static constexpr auto Fields() {
    return std::tuple{Member("id", &Entity::ID), Member("type", &Entity::Type), Member("uid", &Entity::Uid),
                      Member("mergeid", &Entity::Mergeid)};
  }
};

// Used both in requests, through FlowEntry, and in stored profiles, through
// ZqxProfile::Annotators, so a change to its fields affects both.
struct Annotator {
  static constexpr std::string_view kTypeName = "Annotator";
  OptText Name;
  // Each key has a list of strings, even for a single value: {"mode":["a"]}, not {"mode":"a"}.
  // std::map iterates in key order, so the order in which the keys arrived is not kept.
  std::optional<std::map<std::string, std::vector<std::string>>> Parameters;
  OptList<ConfigurationEntity> Configurations;

  static constexpr auto Fields() {
    // Name is the only member here marked Required, so parameters and configurations may both be
    // left out.
    return std::tuple{Member("name", &Annotator::Name).Required().AlwaysWritten(),
                      Member("parameters", &Annotator::Parameters),
                      Member("configurations", &Annotator::Configurations)};
  }
};

struct FlowEntry {
  static constexpr std::string_view kTypeName = "FlowEntry";
  // Qualified because the member takes the name of its own type; inside this struct, plain
  // Annotator means the member.
  std::optional<zanticzqxv1::Annotator> Annotator;

  // Not marked Required, unlike the flow member of AnnotatorFlow, so the entry itself does not
  // demand an annotator.
  static constexpr auto Fields() { return std::tuple{Member("annotator", &FlowEntry::Annotator)}; }
};

// An ordered list of entries plus a flag. Neither member is marked Required, and Async has three
// states: true, false and not given.
struct Flow {
  static constexpr std::string_view kTypeName = "Flow";
  OptList<FlowEntry> Elements;
  OptBool Async;

  static constexpr auto Fields() {
    return std::tuple{Member("elements", &Flow::Elements), Member("async", &Flow::Async)};
  }
};

// Serves as a request record through NewAnnotatorFlow and as an element of
// ZqxFlow::AnnotatorFlows. Only the flow is marked Required; the other seven members are optional.
struct AnnotatorFlow {
  static constexpr std::string_view kTypeName = "AnnotatorFlow";
  OptText Profile;
  std::optional<zanticzqxv1::Flow> Flow;
  OptText ID;
  OptText Type;
  // Groups entities under string keys, several to a key. A key with an empty list, an empty map
  // and an absent map are three distinct states.
  std::optional<std::map<std::string, std::vector<Entity>>> Data;
  // Values may be JSON of any kind, so check the kind before reading one, unlike Data, whose
  // values are typed lists.
  OptJsonMap Metadata;
  OptList<ConfigurationEntity> GlobalConfigurations;
  OptInt Uid;

  static constexpr auto Fields() {
    return std::tuple{Member("profile", &AnnotatorFlow::Profile),
                      Member("flow", &AnnotatorFlow::Flow).Required().AlwaysWritten(),
                      Member("id", &AnnotatorFlow::ID),
                      Member("type", &AnnotatorFlow::Type),
                      Member("data", &AnnotatorFlow::Data),
                      Member("metadata", &AnnotatorFlow::Metadata),
                      Member("globalConfigurations", &AnnotatorFlow::GlobalConfigurations),
                      Member("uid", &AnnotatorFlow::Uid)};
  }
};

// The members that a stored profile and a stored flow both have, in their order.
#define VEXA_DEFINITION_MEMBERS \
  OptText ID;                   \
  OptText Name;                 \
  OptText Description;          \
  OptText PublishedDate;        \
  OptBool Publish;              \
  OptText Version;              \
  OptText CartridgeID;

// id, name, description, publishedDate, publish, version and cartridgeId.
template <class M>
constexpr auto DefinitionFields() {
  // Has to stay in step with VEXA_DEFINITION_MEMBERS: a name removed there breaks the build here,
  // but one added only there compiles and is missing from Fields() of both stored types.
  return std::tuple{Member("id", &M::ID),
                    Member("name", &M::Name),
                    Member("description", &M::Description),
                    Member("publishedDate", &M::PublishedDate),
                    Member("publish", &M::Publish),
                    Member("version", &M::Version),
                    Member("cartridgeId", &M::CartridgeID)};
}

// A stored definition whose payload is a flat list of annotators, with no flow around them.
struct ZqxProfile {
  static constexpr std::string_view kTypeName = "ZqxProfile";
  VEXA_DEFINITION_MEMBERS
  OptList<Annotator> Annotators;

  static constexpr auto Fields() {
    // 7 shared entries + 1 = 8, with the payload last.
    return std::tuple_cat(DefinitionFields<ZqxProfile>(), std::tuple{Member("annotators", &ZqxProfile::Annotators)});
  }
};

// Same header as ZqxProfile but a deeper payload: AnnotatorFlows holds AnnotatorFlow, then Flow,
// then FlowEntry, then Annotator. Each step is optional, so a reader has to test each one on the
// way down.
struct ZqxFlow {
  static constexpr std::string_view kTypeName = "ZqxFlow";
  VEXA_DEFINITION_MEMBERS
  OptList<AnnotatorFlow> AnnotatorFlows;

  static constexpr auto Fields() {
    return std::tuple_cat(DefinitionFields<ZqxFlow>(), std::tuple{Member("annotatorFlows", &ZqxFlow::AnnotatorFlows)});
  }
};

// Describes an annotator by description and version only. It has no name member, so the name has
// to come from elsewhere.
struct AnnotatorDescription {
  static constexpr std::string_view kTypeName = "AnnotatorDescription";
  OptText Description;
  OptText Version;

  static constexpr auto Fields() {
    return std::tuple{Member("description", &AnnotatorDescription::Description),
                      Member("version", &AnnotatorDescription::Version)};
  }
};

// Used on its own, through UnmarshalServiceError, and as the element of the ArtifactResponse lists
// in ZqxCartridges and DeployCartridgeResponse, which is why it is declared before them.
struct ServiceError {
  static constexpr std::string_view kTypeName = "ServiceError";
  // An integer, while Level stays free text, so comparing levels means comparing strings.
  OptInt Code;
  OptText Message;
  OptText Level;
  OptText Description;
  OptText MoreInfo;
  OptText CorrelationID;
  OptText Artifact;
  OptText Href;

  static constexpr auto Fields() {
    return std::tuple{
        Member("code", &ServiceError::Code),         Member("message", &ServiceError::Message),
        Member("level", &ServiceError::Level),       Member("description", &ServiceError::Description),
        Member("moreInfo", &ServiceError::MoreInfo), Member("correlationId", &ServiceError::CorrelationID),
        Member("artifact", &ServiceError::Artifact), Member("href", &ServiceError::Href)};
  }
};

// Progress and outcome of one cartridge. It has two separate numeric codes, StatusCode and
// ArtifactResponseCode, and the error details belong with the second, in ArtifactResponse.
struct ZqxCartridges {
  static constexpr std::string_view kTypeName = "ZqxCartridges";
  OptText ID;
  OptText Name;
  OptText Status;
  OptInt StatusCode;
  OptText StatusLocation;
  // StartTime, EndTime and Duration are kept as text exactly as typed here; nothing in the model
  // parses them or checks that they agree.
  OptText StartTime;
  OptText EndTime;
  OptText Duration;
  OptText CorrelationID;
  OptInt ArtifactResponseCode;
  OptList<ServiceError> ArtifactResponse;

  static constexpr auto Fields() {
    return std::tuple{Member("id", &ZqxCartridges::ID),
                      Member("name", &ZqxCartridges::Name),
                      Member("status", &ZqxCartridges::Status),
                      Member("statusCode", &ZqxCartridges::StatusCode),
                      Member("statusLocation", &ZqxCartridges::StatusLocation),
                      Member("startTime", &ZqxCartridges::StartTime),
                      Member("endTime", &ZqxCartridges::EndTime),
                      Member("duration", &ZqxCartridges::Duration),
                      Member("correlationId", &ZqxCartridges::CorrelationID),
                      Member("artifactResponseCode", &ZqxCartridges::ArtifactResponseCode),
                      Member("artifactResponse", &ZqxCartridges::ArtifactResponse)};
  }
};

// Wrapper for a response whose list sits under the key "cartridges". Cartridges absent and
// Cartridges empty are different states, so test the optional before looping.
struct ListZqxCartridges {
  static constexpr std::string_view kTypeName = "ListZqxCartridges";
  OptList<ZqxCartridges> Cartridges;

  static constexpr auto Fields() { return std::tuple{Member("cartridges", &ListZqxCartridges::Cartridges)}; }
};

// Overlaps with ZqxCartridges but is not interchangeable with it: it adds a code, a description, a
// version and the flow and profile lists, and has no EndTime or Duration.
struct DeployCartridgeResponse {
  static constexpr std::string_view kTypeName = "DeployCartridgeResponse";
  OptInt Code;
  OptList<ServiceError> ArtifactResponse;
  OptInt ArtifactResponseCode;
  // Spelled CorrelationId here and CorrelationID in ZqxCartridges and ServiceError; the JSON key
  // is "correlationId" in all three.
  OptText CorrelationId;
  OptText Description;
  // Plain strings, not ZqxFlow or ZqxProfile objects.
  OptTexts Flows;
  OptTexts Profiles;
  OptText ID;
  OptText Name;
  // Its key is "publishDate", whereas the stored profile and flow use "publishedDate"; the two
  // must not be unified, or one of them stops matching its JSON.
  OptText PublishDate;
  OptText StartTime;
  OptText Status;
  OptInt StatusCode;
  OptText StatusLocation;
  OptText Version;

  static constexpr auto Fields() {
    using D = DeployCartridgeResponse;
    return std::tuple{Member("code", &D::Code),
                      Member("artifactResponse", &D::ArtifactResponse),
                      Member("artifactResponseCode", &D::ArtifactResponseCode),
                      Member("correlationId", &D::CorrelationId),
                      Member("description", &D::Description),
                      Member("flows", &D::Flows),
                      Member("profiles", &D::Profiles),
                      Member("id", &D::ID),
                      Member("name", &D::Name),
                      Member("publishDate", &D::PublishDate),
                      Member("startTime", &D::StartTime),
                      Member("status", &D::Status),
                      Member("statusCode", &D::StatusCode),
                      Member("statusLocation", &D::StatusLocation),
                      Member("version", &D::Version)};
  }
};

// ServiceState is free text and not an enum, so an unfamiliar state is still a value the model can
// hold, and callers must handle ones they do not know.
struct ServiceStatus {
  static constexpr std::string_view kTypeName = "ServiceStatus";
  OptText ServiceState;
  OptText StateDetails;

  static constexpr auto Fields() {
    return std::tuple{Member("serviceState", &ServiceStatus::ServiceState),
                      Member("stateDetails", &ServiceStatus::StateDetails)};
  }
};

// Decoders: each reads one JSON object into a new model and stores it in `result` only when
// every member decoded.
Result<void> UnmarshalZqxProfile(const platform::json::Value& raw, std::optional<ZqxProfile>& result);
Result<void> UnmarshalZqxFlow(const platform::json::Value& raw, std::optional<ZqxFlow>& result);
Result<void> UnmarshalAnnotator(const platform::json::Value& raw, std::optional<Annotator>& result);
Result<void> UnmarshalConfigurationEntity(const platform::json::Value& raw, std::optional<ConfigurationEntity>& result);
Result<void> UnmarshalEntity(const platform::json::Value& raw, std::optional<Entity>& result);
Result<void> UnmarshalAnnotatorFlow(const platform::json::Value& raw, std::optional<AnnotatorFlow>& result);
Result<void> UnmarshalFlow(const platform::json::Value& raw, std::optional<Flow>& result);
Result<void> UnmarshalFlowEntry(const platform::json::Value& raw, std::optional<FlowEntry>& result);
Result<void> UnmarshalAnnotatorDescription(const platform::json::Value& raw,
                                           std::optional<AnnotatorDescription>& result);
Result<void> UnmarshalZqxCartridges(const platform::json::Value& raw, std::optional<ZqxCartridges>& result);
Result<void> UnmarshalListZqxCartridges(const platform::json::Value& raw, std::optional<ListZqxCartridges>& result);
Result<void> UnmarshalDeployCartridgeResponse(const platform::json::Value& raw,
                                              std::optional<DeployCartridgeResponse>& result);
Result<void> UnmarshalServiceStatus(const platform::json::Value& raw, std::optional<ServiceStatus>& result);
Result<void> UnmarshalServiceError(const platform::json::Value& raw, std::optional<ServiceError>& result);

// Request record constructors; each validates the record under "required parameters".
Validated<Annotator> NewAnnotator(std::string name);
// Takes the bare Annotator, not the Validated wrapper, so check the error of NewAnnotator first
// and then pass its record on.
Validated<FlowEntry> NewFlowEntry(std::optional<Annotator> annotator);
// Takes the entries by value; a caller that no longer needs its vector can move it in and avoid
// copying the entries.
Validated<Flow> NewFlow(std::vector<FlowEntry> elements, std::optional<bool> async);
// Fills only the flow. Profile, metadata and the rest stay absent and can be set on the returned
// record, but that happens after validation has run.
Validated<AnnotatorFlow> NewAnnotatorFlow(std::optional<Flow> flow);

}  // namespace vexa::client::zanticzqxv1
