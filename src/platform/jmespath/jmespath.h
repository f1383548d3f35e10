// JMESPath queries over JSON documents: compile an expression once, evaluate it many times.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/json/document.h"

namespace vexa::platform::jmespath {

struct JmesError {
  enum class Kind { Syntax, InvalidType, InvalidValue, InvalidArity, UnknownFunction };
  Kind kind = Kind::Syntax;
  // Plain text for the user; syntax errors name the column and show where it is.
  std::string message;
  // Byte offset in the expression where a syntax error was found; 0 for other kinds.
  std::size_t position = 0;
};

// "syntax", "invalid-type", "invalid-value", "invalid-arity", "unknown-function".
std::string_view KindName(JmesError::Kind kind);

namespace detail {
struct Program;
}  // namespace detail

class Expression {
 public:
  // Parses the expression and checks function names and argument counts.
  static std::expected<Expression, JmesError> Compile(std::string_view text);

  // Evaluates against a document; null when nothing matches. The result refers into the
  // document and into `arena`, which receives whatever the expression builds (lists, objects,
  // strings, the literals it uses): nothing of the document is copied, and both must outlive
  // the result. The expression itself may go first. Safe to call concurrently with other
  // arenas.
  std::expected<json::Value, JmesError> Search(json::Value document, json::Arena& arena) const;

  const std::string& Text() const;

 private:
  explicit Expression(std::shared_ptr<const detail::Program> program);
  std::shared_ptr<const detail::Program> program_;
};

}  // namespace vexa::platform::jmespath
