// Options records of the profile operations (shapes in options_records.h). An absent field is left
// out of the request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/zanticzqxv1/models_config.h"
#include "client/zanticzqxv1/options_records.h"

namespace vexa::client::zanticzqxv1 {

struct GetProfilesOptions : HeadersOnlyOptions<GetProfilesOptions> {
  static constexpr std::string_view kTypeName = "GetProfilesOptions";
};

// The inherited setters return CreateProfileOptions&, not a base reference, so SetName and
// SetAnnotators can be chained in either order.
struct CreateProfileOptions : CreateRecordOptions<CreateProfileOptions> {
  static constexpr std::string_view kTypeName = "CreateProfileOptions";
  // Not listed by the inherited Fields(), so leaving it absent does not count as a missing
  // required field.
  std::optional<std::vector<Annotator>> Annotators{};

  CreateProfileOptions& SetAnnotators(std::vector<Annotator> v) {
    Annotators = std::move(v);
    return *this;
  }
};

struct GetProfilesByIdOptions : ByIdOptions<GetProfilesByIdOptions> {
  static constexpr std::string_view kTypeName = "GetProfilesByIdOptions";
};

// Only ID is marked required. The New... fields start absent, and setting ID does not fill NewID.
struct UpdateProfileOptions : UpdateRecordOptions<UpdateProfileOptions> {
  static constexpr std::string_view kTypeName = "UpdateProfileOptions";
  std::optional<std::vector<Annotator>> NewAnnotators{};

  // The list is taken by value and moved in, so passing a temporary or std::move avoids copying
  // the elements; a second call replaces the first list.
  UpdateProfileOptions& SetNewAnnotators(std::vector<Annotator> v) {
    NewAnnotators = std::move(v);
    return *this;
  }
};

struct DeleteProfileOptions : ByIdOptions<DeleteProfileOptions> {
  static constexpr std::string_view kTypeName = "DeleteProfileOptions";
};

GetProfilesOptions NewGetProfilesOptions();
CreateProfileOptions NewCreateProfileOptions();
GetProfilesByIdOptions NewGetProfilesByIdOptions(std::string id);
UpdateProfileOptions NewUpdateProfileOptions(std::string id);
DeleteProfileOptions NewDeleteProfileOptions(std::string id);

}  // namespace vexa::client::zanticzqxv1
