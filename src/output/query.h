// The JMESPath query of a run (-j), compiled once, when the flag is read: a query that does not
// compile is refused before anything is sent.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/jmespath/jmespath.h"
#include "platform/result.h"

namespace vexa::output {

class Query {
 public:
  // No query: the result is printed whole.
  Query() = default;
  // An empty text is no query.
  static Query Compile(std::string text);

  bool Empty() const { return text_.empty(); }
  const std::string& Text() const { return text_; }
  // "Error compiling the JmesPath query:\n<why>" when the text does not compile.
  const std::optional<Error>& Problem() const { return problem_; }
  // The compiled expression; null for no query or one that does not compile.
  const platform::jmespath::Expression* Expression() const { return expression_.get(); }

 private:
  std::string text_;
  std::shared_ptr<const platform::jmespath::Expression> expression_;
  std::optional<Error> problem_;
};

}  // namespace vexa::output
