#include "platform/jmespath/jmespath.h"

#include <exception>
#include <utility>

#include "platform/jmespath/ast.h"
#include "platform/jmespath/interpreter.h"
#include "platform/jmespath/parser.h"
#include "platform/jmespath/value.h"
#include "platform/json/json.h"

namespace vexa::platform::jmespath {

std::string_view KindName(JmesError::Kind kind) {
  switch (kind) {
    case JmesError::Kind::Syntax:
      return "syntax";
    case JmesError::Kind::InvalidType:
      return "invalid-type";
    case JmesError::Kind::InvalidValue:
      return "invalid-value";
    case JmesError::Kind::InvalidArity:
      return "invalid-arity";
    case JmesError::Kind::UnknownFunction:
      return "unknown-function";
  }
  return "syntax";
}

Match::Match(std::unique_ptr<detail::Arena> arena, std::shared_ptr<const detail::Program> program,
             const nlohmann::json* value, nlohmann::json* built)
    : arena_(std::move(arena)), program_(std::move(program)), value_(value), built_(built) {}
Match::Match(Match&&) noexcept = default;
Match& Match::operator=(Match&&) noexcept = default;
Match::~Match() = default;

nlohmann::json Match::Release() && {
  if (built_ != nullptr)
    return std::move(*built_);
  return platform::json::Copy(*value_);
}

Expression::Expression(std::shared_ptr<const detail::Program> program)
    : program_(std::move(program)) {}

const std::string& Expression::Text() const {
  return program_->text;
}

std::expected<Expression, JmesError> Expression::Compile(std::string_view text) {
  try {
    auto program = std::make_shared<detail::Program>();
    program->text = std::string(text);
    program->root = detail::Parse(program->text);
    return Expression(std::move(program));
  } catch (const detail::EngineError& e) {
    return std::unexpected(e.error);
  } catch (const std::exception& e) {
    return std::unexpected(JmesError{JmesError::Kind::Syntax, e.what(), 0});
  }
}

std::expected<Match, JmesError> Expression::Evaluate(const nlohmann::json& document) const {
  auto arena = std::make_unique<detail::Arena>();
  try {
    detail::Interpreter interpreter(*arena);
    detail::Value result = interpreter.Eval(*program_->root, detail::Value::Of(document));
    if (result.tag() == detail::Value::Tag::Json) {
      return Match(std::move(arena), program_, &result.json(), nullptr);
    }
    // Lists and objects that the expression built become one JSON value, owned by the match.
    nlohmann::json& built = arena->Own(detail::Materialize(result));
    return Match(std::move(arena), program_, &built, &built);
  } catch (const detail::EngineError& e) {
    return std::unexpected(e.error);
  } catch (const std::exception& e) {
    return std::unexpected(JmesError{JmesError::Kind::InvalidValue, e.what(), 0});
  }
}

std::expected<nlohmann::json, JmesError> Expression::Search(const nlohmann::json& document) const {
  auto match = Evaluate(document);
  if (!match)
    return std::unexpected(std::move(match.error()));
  return std::move(*match).Release();
}

std::expected<nlohmann::json, JmesError> Search(std::string_view expression,
                                                const nlohmann::json& document) {
  auto compiled = Expression::Compile(expression);
  if (!compiled)
    return std::unexpected(std::move(compiled.error()));
  return compiled->Search(document);
}

}  // namespace vexa::platform::jmespath
