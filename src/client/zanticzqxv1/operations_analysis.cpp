// Analysis of text with annotator flows given in the request or stored on the service.
#include "client/zanticzqxv1/operation.h"

namespace vexa::client::zanticzqxv1 {

// Sends text to v1/analyze and decodes the answer into an AnalyticFlowBeanInput. RunPipeline
// carries its flows in the JSON body, while RunPipelineWithFlow names a stored flow in the path
// and sends either a JSON model or a plain body. In both, detail::Send checks the record, starts
// the request, calls fill for the query and body, and sends.
RunPipelineOptions NewRunPipelineOptions() {
  return {};
}
// Sets both values because fill reads ReturnAnalyzedText without a presence test; a record built
// by other means must set it too.
RunPipelineWithFlowOptions NewRunPipelineWithFlowOptions(std::string flowID, bool returnAnalyzedText) {
  return RunPipelineWithFlowOptions{}.SetFlowID(std::move(flowID)).SetReturnAnalyzedText(returnAnalyzedText);
}

ResultReturn<AnalyticFlowBeanInput> ZanticZqxV1::RunPipeline(const RunPipelineOptions* options) {
  using O = RunPipelineOptions;
  // Built on the first call and shared by later ones, so fill captures nothing and takes its data
  // from its arguments.
  static const detail::Operation<O> op{
      .paramName = "runPipelineOptions",
      .method = "POST",
      .pathSegment = "v1/analyze",
      .ownHeaders = {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
      .fill = [](const O& o, core::RequestBuilder& builder) -> Result<void> {
        if (o.DebugTextRestore) builder.AddQuery("debug_text_restore", detail::BoolText(*o.DebugTextRestore));
        if (o.ReturnAnalyzedText) builder.AddQuery("return_analyzed_text", detail::BoolText(*o.ReturnAnalyzedText));
        detail::BodyMembers body;
        detail::PutIfPresent(body, "unstructured", o.Unstructured);
        // The map sorts by name: "annotatorFlows" goes out before "unstructured".
        detail::PutIfPresent(body, "annotatorFlows", o.AnnotatorFlows);
        return builder.SetBodyContentJSONText(detail::BodyJSON(body));
      }};
  return detail::DecodeResult<AnalyticFlowBeanInput>(*this, detail::Send(*this, options, op));
}

ResultReturn<AnalyticFlowBeanInput> ZanticZqxV1::RunPipelineWithFlow(const RunPipelineWithFlowOptions* options) {
  using O = RunPipelineWithFlowOptions;
  static const detail::Operation<O> op{
      .paramName = "runPipelineWithFlowOptions",
      .method = "POST",
      .pathSegment = "v1/analyze",
      .pathParameter = &O::FlowID,
      .ownHeaders = {{"Accept", "application/json"}},
      .fill = [](const O& o, core::RequestBuilder& builder) -> Result<void> {
        builder.AddQuery("return_analyzed_text", detail::BoolText(*o.ReturnAnalyzedText));
        if (o.DebugTextRestore) builder.AddQuery("debug_text_restore", detail::BoolText(*o.DebugTextRestore));
        // A model with Unstructured set wins over Body; a model without it falls through to Body.
        if (o.AnalyticFlowBeanInput && o.AnalyticFlowBeanInput->Unstructured) {
          detail::SetHeader(builder, "Content-Type", o.ContentType.value_or("application/json"));
          std::string body;
          core::AppendModelBody(body, *o.AnalyticFlowBeanInput);
          return builder.SetBodyContentJSONText(std::move(body));
        }
        if (!o.Body) return Fail("Text must be supplied to be analyzed");
        const std::string contentType = o.ContentType.value_or("text/plain");
        // Set here, not in ownHeaders, because the type depends on the branch taken. It replaces a
        // Content-Type from the caller's Headers.
        detail::SetHeader(builder, "Content-Type", contentType);
        return builder.SetBodyContent(contentType, std::nullopt, std::nullopt, core::Contents(*o.Body));
      }};
  return detail::DecodeResult<AnalyticFlowBeanInput>(*this, detail::Send(*this, options, op));
}

}  // namespace vexa::client::zanticzqxv1
