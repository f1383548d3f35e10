/*
 * Compiles query text once into a Query that keeps either the expression or the error.
 */
#include "output/query.h"

#include "output/utilities.h"

namespace vexa::output {

Query Query::Compile(std::string text) {
  Query query;
  query.text_ = std::move(text);
  if (query.text_.empty()) return query;
  auto compiled = platform::jmespath::Expression::Compile(query.text_);
  if (!compiled) {
    // Expression() stays null here, just as for no query, so callers must check Problem() first.
    query.problem_ =
        WithContext("Error compiling the JmesPath query", Error(compiled.error().message), ErrorKind::kLocalInput);
    return query;
  }
  query.expression_ = std::make_shared<const platform::jmespath::Expression>(std::move(*compiled));
  return query;
}

}  // namespace vexa::output
