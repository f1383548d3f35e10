// A query over a tree, for tests that state documents and results as trees: the engine itself
// works on documents.
#pragma once

#include <expected>

#include <nlohmann/json.hpp>

#include "platform/jmespath/jmespath.h"
#include "platform/json/document.h"
#include "support/tree_values.h"

namespace vexa::platform::jmespath {

inline std::expected<nlohmann::json, JmesError> SearchTree(const Expression& expression, const nlohmann::json& tree) {
  const platform::json::Document document = testing::DocumentOf(tree);
  platform::json::Arena arena;
  auto found = expression.Search(document.root(), arena);
  if (!found) return std::unexpected(found.error());
  return testing::TreeOf(*found);
}

}  // namespace vexa::platform::jmespath
