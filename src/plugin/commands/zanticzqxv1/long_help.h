// The long help texts of the commands whose documentation carries examples.
#pragma once

namespace vexa::plugin::commands::zanticzqxv1 {

extern const char* const kCreateProfileLongHelp;
extern const char* const kCreateFlowsLongHelp;
extern const char* const kRunPipelineLongHelp;
extern const char* const kRunPipelineWithFlowLongHelp;

}  // namespace vexa::plugin::commands::zanticzqxv1
