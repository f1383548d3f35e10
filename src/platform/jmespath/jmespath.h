// JMESPath queries over JSON values: compile an expression once, evaluate it many times.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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
class Arena;
}  // namespace detail

// The outcome of one evaluation. When the result is a node of the searched document (or of a
// literal in the expression) Value() is that node and nothing was copied; lists and objects that
// the expression built are assembled once, from the parts of the document they select. The
// document must outlive the match.
class Match {
 public:
  Match(Match&&) noexcept;
  Match& operator=(Match&&) noexcept;
  ~Match();

  const nlohmann::json& Value() const { return *value_; }
  // The result as an independent value: moved out when it was built, copied otherwise.
  nlohmann::json Release() &&;

 private:
  friend class Expression;
  Match(std::unique_ptr<detail::Arena> arena, std::shared_ptr<const detail::Program> program,
        const nlohmann::json* value, nlohmann::json* built);

  std::unique_ptr<detail::Arena> arena_;
  std::shared_ptr<const detail::Program> program_;  // keeps literals alive
  const nlohmann::json* value_ = nullptr;
  nlohmann::json* built_ = nullptr;  // value_ when the match owns it
};

class Expression {
 public:
  // Parses the expression and checks function names and argument counts.
  static std::expected<Expression, JmesError> Compile(std::string_view text);

  // Evaluates against a document; null when nothing matches. Safe to call concurrently.
  std::expected<nlohmann::json, JmesError> Search(const nlohmann::json& document) const;
  // As Search, but a result that is a node of the document is handed out in place, not copied.
  std::expected<Match, JmesError> Evaluate(const nlohmann::json& document) const;

  const std::string& Text() const;

 private:
  explicit Expression(std::shared_ptr<const detail::Program> program);
  std::shared_ptr<const detail::Program> program_;
};

// Compiles and evaluates in one step.
std::expected<nlohmann::json, JmesError> Search(std::string_view expression, const nlohmann::json& document);

}  // namespace vexa::platform::jmespath
