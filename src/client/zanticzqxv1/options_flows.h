// Options records of the flow operations. An absent field is left out of the request; every
// setter stores its value and returns the record, so calls can be chained.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "client/zanticzqxv1/models_config.h"
#include "client/zanticzqxv1/options_profiles.h"
#include "core/unmarshal.h"

namespace vexa::client::zanticzqxv1 {

struct GetFlowsOptions {
  static constexpr std::string_view kTypeName = "GetFlowsOptions";
  HeaderMap Headers{};

  GetFlowsOptions& SetHeaders(HeaderMap headers) { Headers = std::move(headers); return *this; }
  static constexpr auto Fields() { return std::tuple<>{}; }
};

struct CreateFlowsOptions {
  static constexpr std::string_view kTypeName = "CreateFlowsOptions";
  std::optional<std::string> ID{};
  std::optional<std::string> Name{};
  std::optional<std::string> Description{};
  std::optional<std::string> PublishedDate{};
  std::optional<bool> Publish{};
  std::optional<std::string> Version{};  // the flow's own version, not the API version
  std::optional<std::string> CartridgeID{};
  std::optional<std::vector<AnnotatorFlow>> AnnotatorFlows{};
  HeaderMap Headers{};

  CreateFlowsOptions& SetID(std::string v) { ID = std::move(v); return *this; }
  CreateFlowsOptions& SetName(std::string v) { Name = std::move(v); return *this; }
  CreateFlowsOptions& SetDescription(std::string v) { Description = std::move(v); return *this; }
  CreateFlowsOptions& SetPublishedDate(std::string v) { PublishedDate = std::move(v); return *this; }
  CreateFlowsOptions& SetPublish(bool v) { Publish = v; return *this; }
  CreateFlowsOptions& SetVersion(std::string v) { Version = std::move(v); return *this; }
  CreateFlowsOptions& SetCartridgeID(std::string v) { CartridgeID = std::move(v); return *this; }
  CreateFlowsOptions& SetAnnotatorFlows(std::vector<AnnotatorFlow> v) { AnnotatorFlows = std::move(v); return *this; }
  CreateFlowsOptions& SetHeaders(HeaderMap headers) { Headers = std::move(headers); return *this; }
  static constexpr auto Fields() { return std::tuple<>{}; }
};

struct GetFlowsByIdOptions {
  static constexpr std::string_view kTypeName = "GetFlowsByIdOptions";
  std::optional<std::string> ID{};  // required
  HeaderMap Headers{};

  GetFlowsByIdOptions& SetID(std::string v) { ID = std::move(v); return *this; }
  GetFlowsByIdOptions& SetHeaders(HeaderMap headers) { Headers = std::move(headers); return *this; }
  static constexpr auto Fields() { return std::tuple{core::Param("ID", &GetFlowsByIdOptions::ID).Required()}; }
};

// ID names the flow to replace (it goes into the path); the New... fields are its new content.
struct UpdateFlowsOptions {
  static constexpr std::string_view kTypeName = "UpdateFlowsOptions";
  std::optional<std::string> ID{};  // required
  std::optional<std::string> NewID{};
  std::optional<std::string> NewName{};
  std::optional<std::string> NewDescription{};
  std::optional<std::string> NewPublishedDate{};
  std::optional<bool> NewPublish{};
  std::optional<std::string> NewVersion{};
  std::optional<std::string> NewCartridgeID{};
  std::optional<std::vector<AnnotatorFlow>> NewAnnotatorFlows{};
  HeaderMap Headers{};

  UpdateFlowsOptions& SetID(std::string v) { ID = std::move(v); return *this; }
  UpdateFlowsOptions& SetNewID(std::string v) { NewID = std::move(v); return *this; }
  UpdateFlowsOptions& SetNewName(std::string v) { NewName = std::move(v); return *this; }
  UpdateFlowsOptions& SetNewDescription(std::string v) { NewDescription = std::move(v); return *this; }
  UpdateFlowsOptions& SetNewPublishedDate(std::string v) { NewPublishedDate = std::move(v); return *this; }
  UpdateFlowsOptions& SetNewPublish(bool v) { NewPublish = v; return *this; }
  UpdateFlowsOptions& SetNewVersion(std::string v) { NewVersion = std::move(v); return *this; }
  UpdateFlowsOptions& SetNewCartridgeID(std::string v) { NewCartridgeID = std::move(v); return *this; }
  UpdateFlowsOptions& SetNewAnnotatorFlows(std::vector<AnnotatorFlow> v) { NewAnnotatorFlows = std::move(v); return *this; }
  UpdateFlowsOptions& SetHeaders(HeaderMap headers) { Headers = std::move(headers); return *this; }
  static constexpr auto Fields() { return std::tuple{core::Param("ID", &UpdateFlowsOptions::ID).Required()}; }
};

struct DeleteFlowsOptions {
  static constexpr std::string_view kTypeName = "DeleteFlowsOptions";
  std::optional<std::string> ID{};  // required
  HeaderMap Headers{};

  DeleteFlowsOptions& SetID(std::string v) { ID = std::move(v); return *this; }
  DeleteFlowsOptions& SetHeaders(HeaderMap headers) { Headers = std::move(headers); return *this; }
  static constexpr auto Fields() { return std::tuple{core::Param("ID", &DeleteFlowsOptions::ID).Required()}; }
};

GetFlowsOptions NewGetFlowsOptions();
CreateFlowsOptions NewCreateFlowsOptions();
GetFlowsByIdOptions NewGetFlowsByIdOptions(std::string id);
UpdateFlowsOptions NewUpdateFlowsOptions(std::string id);
DeleteFlowsOptions NewDeleteFlowsOptions(std::string id);

}  // namespace vexa::client::zanticzqxv1
