// Options records of the two analysis operations.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "client/zanticzqxv1/models_analysis.h"
#include "client/zanticzqxv1/options_records.h"
#include "core/model_fields.h"

namespace vexa::client::zanticzqxv1 {

// Text and annotator flows given in the request.
struct RunPipelineOptions {
  static constexpr std::string_view kTypeName = "RunPipelineOptions";
  std::optional<std::vector<UnstructuredContainer>> Unstructured{};  // required; may be empty
  std::optional<std::vector<AnnotatorFlow>> AnnotatorFlows{};        // required; may be empty
  std::optional<bool> DebugTextRestore{};                            // query debug_text_restore when present
  std::optional<bool> ReturnAnalyzedText;                            // query return_analyzed_text when present
  HeaderMap Headers{};

  RunPipelineOptions& SetUnstructured(std::vector<UnstructuredContainer> v) {
    Unstructured = std::move(v);
    return *this;
  }
  RunPipelineOptions& SetAnnotatorFlows(std::vector<AnnotatorFlow> v) {
    AnnotatorFlows = std::move(v);
    return *this;
  }
  RunPipelineOptions& SetDebugTextRestore(bool v) {
    DebugTextRestore = v;
    return *this;
  }
  RunPipelineOptions& SetReturnAnalyzedText(bool v) {
    ReturnAnalyzedText = v;
    return *this;
  }
  RunPipelineOptions& SetHeaders(HeaderMap headers) {
    Headers = std::move(headers);
    return *this;
  }
  static constexpr auto Fields() {
    return std::tuple{core::Param("Unstructured", &RunPipelineOptions::Unstructured).Required(),
                      core::Param("AnnotatorFlows", &RunPipelineOptions::AnnotatorFlows).Required()};
  }
};

// Text analysed by a flow stored on the service. The JSON input is used when it is present with
// its Unstructured list; otherwise Body is sent as it is.
struct RunPipelineWithFlowOptions {
  static constexpr std::string_view kTypeName = "RunPipelineWithFlowOptions";
  std::optional<std::string> FlowID{};       // required; appended to the path
  std::optional<bool> ReturnAnalyzedText{};  // required; always sent
  std::optional<std::string> Body{};
  std::optional<zanticzqxv1::AnalyticFlowBeanInput> AnalyticFlowBeanInput{};
  std::optional<std::string> ContentType{};  // default: application/json or text/plain by body
  std::optional<bool> DebugTextRestore{};
  HeaderMap Headers{};

  RunPipelineWithFlowOptions& SetFlowID(std::string v) {
    FlowID = std::move(v);
    return *this;
  }
  RunPipelineWithFlowOptions& SetReturnAnalyzedText(bool v) {
    ReturnAnalyzedText = v;
    return *this;
  }
  RunPipelineWithFlowOptions& SetAnalyticFlowBeanInput(zanticzqxv1::AnalyticFlowBeanInput v) {
    AnalyticFlowBeanInput = std::move(v);
    return *this;
  }
  RunPipelineWithFlowOptions& SetBody(std::string v) {
    Body = std::move(v);
    return *this;
  }
  RunPipelineWithFlowOptions& SetContentType(std::string v) {
    ContentType = std::move(v);
    return *this;
  }
  RunPipelineWithFlowOptions& SetDebugTextRestore(bool v) {
    DebugTextRestore = v;
    return *this;
  }
  RunPipelineWithFlowOptions& SetHeaders(HeaderMap headers) {
    Headers = std::move(headers);
    return *this;
  }
  static constexpr auto Fields() {
    return std::tuple{core::Param("FlowID", &RunPipelineWithFlowOptions::FlowID).Required(),
                      core::Param("ReturnAnalyzedText", &RunPipelineWithFlowOptions::ReturnAnalyzedText).Required()};
  }
};

RunPipelineOptions NewRunPipelineOptions();
RunPipelineWithFlowOptions NewRunPipelineWithFlowOptions(std::string flowID, bool returnAnalyzedText);

}  // namespace vexa::client::zanticzqxv1
