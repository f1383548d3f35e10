// Options records of the flow operations (shapes in options_records.h). An absent field is left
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

// Passing its own name as Self lets the inherited SetHeaders cast to this type and return it;
// naming another type here would make that static_cast invalid.
struct GetFlowsOptions : HeadersOnlyOptions<GetFlowsOptions> {
  static constexpr std::string_view kTypeName = "GetFlowsOptions";
};

struct CreateFlowsOptions : CreateRecordOptions<CreateFlowsOptions> {
  static constexpr std::string_view kTypeName = "CreateFlowsOptions";
  // A default record leaves this absent, while SetAnnotatorFlows({}) stores a present, empty list:
  // two different states.
  std::optional<std::vector<AnnotatorFlow>> AnnotatorFlows{};

  CreateFlowsOptions& SetAnnotatorFlows(std::vector<AnnotatorFlow> v) {
    AnnotatorFlows = std::move(v);
    return *this;
  }
};

struct GetFlowsByIdOptions : ByIdOptions<GetFlowsByIdOptions> {
  static constexpr std::string_view kTypeName = "GetFlowsByIdOptions";
};

// ID picks the record and NewID belongs to its new content: SetID("a").SetNewID("b") addresses a
// and carries b.
struct UpdateFlowsOptions : UpdateRecordOptions<UpdateFlowsOptions> {
  static constexpr std::string_view kTypeName = "UpdateFlowsOptions";
  std::optional<std::vector<AnnotatorFlow>> NewAnnotatorFlows{};

  UpdateFlowsOptions& SetNewAnnotatorFlows(std::vector<AnnotatorFlow> v) {
    NewAnnotatorFlows = std::move(v);
    return *this;
  }
};

struct DeleteFlowsOptions : ByIdOptions<DeleteFlowsOptions> {
  static constexpr std::string_view kTypeName = "DeleteFlowsOptions";
};

GetFlowsOptions NewGetFlowsOptions();
CreateFlowsOptions NewCreateFlowsOptions();
// By-ID and update records ask for the ID up front because their Fields() marks it required; in a
// create record it is optional.
GetFlowsByIdOptions NewGetFlowsByIdOptions(std::string id);
UpdateFlowsOptions NewUpdateFlowsOptions(std::string id);
DeleteFlowsOptions NewDeleteFlowsOptions(std::string id);

}  // namespace vexa::client::zanticzqxv1
