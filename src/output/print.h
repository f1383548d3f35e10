// Printing a result: the answer as one JSON value, reduced by the run's query, put on standard
// output by the writer of the run's format.
#pragma once

#include <string_view>

#include "core/detailed_response.h"
#include "output/query.h"
#include "platform/json/document.h"
#include "platform/result.h"
#include "sdk/cirrane/terminal/ui.h"

namespace vexa::output {

// The output format, parsed once from the --output text.
enum class Format { kTable, kJson, kYaml };

// "json" and "yaml" in any case select those formats; every other text, the empty one
// included, selects the table.
Format ParseOutputFormat(std::string_view text);

// Writes the result in the format after applying the query, through the UI's streams. A query
// that does not apply, or a value that cannot be written, is an error with the message that
// names the step; nothing is written then.
Result<void> PrintResult(const core::ResultValue& result, Format format, const Query& query,
                         sdk::cirrane::terminal::UI& ui);

}  // namespace vexa::output
