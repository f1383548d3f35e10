// Analysis commands: text with a flow given on the command line, or with a stored flow.
#include "plugin/commands/zanticzqxv1/long_help.h"
#include "plugin/commands/zanticzqxv1/operations.h"

namespace vexa::plugin::commands::zanticzqxv1 {

// Yields a callable and sends nothing itself: the client and the options arrive as the lambda's
// two arguments. GetRunPipelineCommand places the callable in the send member of its operation.
RequestSender<zqx::RunPipelineOptions> RunPipelineRequestSender() {
  // The lambda is generic, so the options type has to be named here; nothing in the lambda says
  // which type o points to.
  return Sender<zqx::RunPipelineOptions>([](auto& c, auto* o) { return c.RunPipeline(o); });
}
// Pairs with GetRunPipelineWithFlowCommand through the shared options type. Changing the type in
// one of them means changing it in the other.
RequestSender<zqx::RunPipelineWithFlowOptions> RunPipelineWithFlowRequestSender() {
  return Sender<zqx::RunPipelineWithFlowOptions>([](auto& c, auto* o) { return c.RunPipelineWithFlow(o); });
}

// The flow travels in the request itself here, as a JSON list. Both list flags name their element
// type, and their setters take the parsed vector by value and move it into the options, which
// avoids a second copy of the data.
Cmd GetRunPipelineCommand(CommandContext& context) {
  using O = zqx::RunPipelineOptions;
  // O is given explicitly because a braced initializer has no type to deduce it from. The
  // designated members must also stay in the order in which Operation declares them, or the code
  // does not compile.
  return MakeOperationCommand<O>(
      context,
      {.use = "analyze [--unstructured UNSTRUCTURED] [--annotator-flows ANNOTATOR_FLOWS] [--debug-text-restore "
              "DEBUG_TEXT_RESTORE] [--return-analyzed-text RETURN_ANALYZED_TEXT]",
       .shortHelp = "Detect entities & relations from unstructured data.",
       .longHelp = kRunPipelineLongHelp,
       .flags = {JsonListFlag<O, zqx::UnstructuredContainer>(
                     "unstructured", "Unstructured data to analyze.", "unstructured",
                     [](O& o, std::vector<zqx::UnstructuredContainer> v) { o.SetUnstructured(std::move(v)); }),
                 JsonListFlag<O, zqx::AnnotatorFlow>(
                     "annotator-flows", "Flow definition.", "annotator_flows",
                     [](O& o, std::vector<zqx::AnnotatorFlow> v) { o.SetAnnotatorFlows(std::move(v)); }),
                 BoolFlag<O>("debug-text-restore",
                             "If true, any ReplaceTextChange annotations will be left in the container and the "
                             "modified text before restoring to original form will stored in the metadata that is "
                             "returned.  Otherwise, these annotations and modified text will be removed from the "
                             "container.",
                             [](O& o, bool v) { o.SetDebugTextRestore(v); }),
                 BoolFlag<O>("return-analyzed-text", "Set this to true to show the analyzed text in the response.",
                             [](O& o, bool v) { o.SetReturnAnalyzedText(v); })},
       .send = RunPipelineRequestSender()});
}

// Takes the ID of a stored flow instead of a flow definition. The input is one body text with a
// separate content type, so no JSON list flag is needed.
Cmd GetRunPipelineWithFlowCommand(CommandContext& context) {
  using O = zqx::RunPipelineWithFlowOptions;
  // The usage text is written by hand and must be kept in step with the flags. The two flags that
  // end in a true argument, flow-id and return-analyzed-text, are the two shown without brackets;
  // in the analyze command the latter is bracketed and has no such argument.
  return MakeOperationCommand<O>(
      context,
      {.use = "analyze-with-flow --flow-id FLOW_ID --return-analyzed-text RETURN_ANALYZED_TEXT [--body BODY] "
              "[--content-type CONTENT_TYPE] [--debug-text-restore DEBUG_TEXT_RESTORE]",
       .shortHelp = "Detect entities & relations from unstructured data using a pre-specified flow.",
       .longHelp = kRunPipelineWithFlowLongHelp,
       .flags = {PathFlag<O>(
                     "flow-id", "Flow identifier.", [](O& o, const std::string& v) { o.SetFlowID(v); }, true),
                 BoolFlag<O>(
                     "return-analyzed-text", "Set this to true to show the analyzed text in the response.",
                     [](O& o, bool v) { o.SetReturnAnalyzedText(v); }, true),
                 TextFlag<O>("body", "Input request data in TEXT or JSON format.",
                             [](O& o, const std::string& v) { o.SetBody(v); }),
                 TextFlag<O>("content-type", "Type of input, i.e. text/plain or application/json.",
                             [](O& o, const std::string& v) { o.SetContentType(v); }),
                 BoolFlag<O>("debug-text-restore",
                             "If true, any ReplaceTextChange annotations will be left in the container and the "
                             "modified text before restoring to original form will be returned in the metadata.  "
                             "Otherwise, these annotations and modified text will be removed from the container.",
                             [](O& o, bool v) { o.SetDebugTextRestore(v); })},
       .send = RunPipelineWithFlowRequestSender()});
}

}  // namespace vexa::plugin::commands::zanticzqxv1
