// Options records of the profile operations. An absent field is left out of the request; every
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
#include "core/unmarshal.h"

namespace vexa::client::zanticzqxv1 {

// Headers added to a request before the library's own.
using HeaderMap = std::map<std::string, std::string>;

struct GetProfilesOptions {
  static constexpr std::string_view kTypeName = "GetProfilesOptions";
  HeaderMap Headers{};

  GetProfilesOptions& SetHeaders(HeaderMap headers) { Headers = std::move(headers); return *this; }
  static constexpr auto Fields() { return std::tuple<>{}; }
};

struct CreateProfileOptions {
  static constexpr std::string_view kTypeName = "CreateProfileOptions";
  std::optional<std::string> ID{};
  std::optional<std::string> Name{};
  std::optional<std::string> Description{};
  std::optional<std::string> PublishedDate{};
  std::optional<bool> Publish{};
  std::optional<std::string> Version{};  // the profile's own version, not the API version
  std::optional<std::string> CartridgeID{};
  std::optional<std::vector<Annotator>> Annotators{};
  HeaderMap Headers{};

  CreateProfileOptions& SetID(std::string v) { ID = std::move(v); return *this; }
  CreateProfileOptions& SetName(std::string v) { Name = std::move(v); return *this; }
  CreateProfileOptions& SetDescription(std::string v) { Description = std::move(v); return *this; }
  CreateProfileOptions& SetPublishedDate(std::string v) { PublishedDate = std::move(v); return *this; }
  CreateProfileOptions& SetPublish(bool v) { Publish = v; return *this; }
  CreateProfileOptions& SetVersion(std::string v) { Version = std::move(v); return *this; }
  CreateProfileOptions& SetCartridgeID(std::string v) { CartridgeID = std::move(v); return *this; }
  CreateProfileOptions& SetAnnotators(std::vector<Annotator> v) { Annotators = std::move(v); return *this; }
  CreateProfileOptions& SetHeaders(HeaderMap headers) { Headers = std::move(headers); return *this; }
  static constexpr auto Fields() { return std::tuple<>{}; }
};

struct GetProfilesByIdOptions {
  static constexpr std::string_view kTypeName = "GetProfilesByIdOptions";
  std::optional<std::string> ID{};  // required
  HeaderMap Headers{};

  GetProfilesByIdOptions& SetID(std::string v) { ID = std::move(v); return *this; }
  GetProfilesByIdOptions& SetHeaders(HeaderMap headers) { Headers = std::move(headers); return *this; }
  static constexpr auto Fields() { return std::tuple{core::Param("ID", &GetProfilesByIdOptions::ID).Required()}; }
};

// ID names the profile to replace (it goes into the path); the New... fields are its new content.
struct UpdateProfileOptions {
  static constexpr std::string_view kTypeName = "UpdateProfileOptions";
  std::optional<std::string> ID{};  // required
  std::optional<std::string> NewID{};
  std::optional<std::string> NewName{};
  std::optional<std::string> NewDescription{};
  std::optional<std::string> NewPublishedDate{};
  std::optional<bool> NewPublish{};
  std::optional<std::string> NewVersion{};
  std::optional<std::string> NewCartridgeID{};
  std::optional<std::vector<Annotator>> NewAnnotators{};
  HeaderMap Headers{};

  UpdateProfileOptions& SetID(std::string v) { ID = std::move(v); return *this; }
  UpdateProfileOptions& SetNewID(std::string v) { NewID = std::move(v); return *this; }
  UpdateProfileOptions& SetNewName(std::string v) { NewName = std::move(v); return *this; }
  UpdateProfileOptions& SetNewDescription(std::string v) { NewDescription = std::move(v); return *this; }
  UpdateProfileOptions& SetNewPublishedDate(std::string v) { NewPublishedDate = std::move(v); return *this; }
  UpdateProfileOptions& SetNewPublish(bool v) { NewPublish = v; return *this; }
  UpdateProfileOptions& SetNewVersion(std::string v) { NewVersion = std::move(v); return *this; }
  UpdateProfileOptions& SetNewCartridgeID(std::string v) { NewCartridgeID = std::move(v); return *this; }
  UpdateProfileOptions& SetNewAnnotators(std::vector<Annotator> v) { NewAnnotators = std::move(v); return *this; }
  UpdateProfileOptions& SetHeaders(HeaderMap headers) { Headers = std::move(headers); return *this; }
  static constexpr auto Fields() { return std::tuple{core::Param("ID", &UpdateProfileOptions::ID).Required()}; }
};

struct DeleteProfileOptions {
  static constexpr std::string_view kTypeName = "DeleteProfileOptions";
  std::optional<std::string> ID{};  // required
  HeaderMap Headers{};

  DeleteProfileOptions& SetID(std::string v) { ID = std::move(v); return *this; }
  DeleteProfileOptions& SetHeaders(HeaderMap headers) { Headers = std::move(headers); return *this; }
  static constexpr auto Fields() { return std::tuple{core::Param("ID", &DeleteProfileOptions::ID).Required()}; }
};

GetProfilesOptions NewGetProfilesOptions();
CreateProfileOptions NewCreateProfileOptions();
GetProfilesByIdOptions NewGetProfilesByIdOptions(std::string id);
UpdateProfileOptions NewUpdateProfileOptions(std::string id);
DeleteProfileOptions NewDeleteProfileOptions(std::string id);

}  // namespace vexa::client::zanticzqxv1
