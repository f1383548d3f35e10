// Moves values between the small-data tree (nlohmann::json) and the compact document, for the
// places where both meet. Both directions walk without recursion, so any depth that the parser
// accepts converts.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/json/document.h"

namespace vexa::platform::json {

// The same value in `arena`: strings copied, numbers of the same kind, members in the tree's
// (byte) order. Lives as long as the arena.
Value FromNlohmann(const nlohmann::json& value, Arena& arena);

// An independent tree holding the same value; numbers keep their kind.
nlohmann::json ToNlohmann(Value value);

}  // namespace vexa::platform::json
