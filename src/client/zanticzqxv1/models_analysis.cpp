/*
 * Creates empty analysis models and decodes JSON into them. The decoders differ only in the type
 * of result, which tells core::UnmarshalAs what to build; its Result goes back unchanged.
 */
#include "client/zanticzqxv1/models_analysis.h"

namespace vexa::client::zanticzqxv1 {

AnalyticFlowBeanInput NewAnalyticFlowBeanInput() {
  // Value-initialises the struct, so the caller fills in what it needs before sending.
  return {};
}

UnstructuredContainer NewUnstructuredContainer() {
  return {};
}

ContainerAnnotation NewContainerAnnotation() {
  return {};
}

Result<void> UnmarshalContainerAnnotation(const platform::json::Value& raw,
                                          std::optional<ContainerAnnotation>& result) {
  // Nothing is checked here first, so raw reaches UnmarshalAs whatever its JSON kind.
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalUnstructuredContainer(const platform::json::Value& raw,
                                            std::optional<UnstructuredContainer>& result) {
  return core::UnmarshalAs(raw, result);
}

Result<void> UnmarshalAnalyticFlowBeanInput(const platform::json::Value& raw,
                                            std::optional<AnalyticFlowBeanInput>& result) {
  return core::UnmarshalAs(raw, result);
}

}  // namespace vexa::client::zanticzqxv1
