// Top-down operator precedence parser for JMESPath expressions.
#pragma once

#include <memory>
#include <string_view>

#include "platform/jmespath/ast.h"

namespace vexa::platform::jmespath::detail {

// Throws EngineError: syntax errors, unknown functions, wrong argument counts, a zero slice step.
std::unique_ptr<Node> Parse(std::string_view text);

}  // namespace vexa::platform::jmespath::detail
