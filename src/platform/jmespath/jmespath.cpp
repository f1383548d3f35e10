#include "platform/jmespath/jmespath.h"

#include <exception>
#include <utility>
#include <vector>

#include "platform/jmespath/ast.h"
#include "platform/jmespath/interpreter.h"
#include "platform/jmespath/parser.h"
#include "platform/jmespath/value.h"

namespace vexa::platform::jmespath {
namespace {

// Gives each literal its slot in the evaluation's table of copied literals.
std::size_t numberLiterals(detail::Node& root) {
  std::size_t count = 0;
  std::vector<detail::Node*> pending{&root};
  while (!pending.empty()) {
    detail::Node* node = pending.back();
    pending.pop_back();
    if (node->kind == detail::NodeKind::Literal) node->literalSlot = count++;
    for (const auto& child : node->children) pending.push_back(child.get());
  }
  return count;
}

}  // namespace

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
  // Reached only by a value outside the enumerators.
  return "syntax";
}

Expression::Expression(std::shared_ptr<const detail::Program> program) : program_(std::move(program)) {}

const std::string& Expression::Text() const {
  return program_->text;
}

std::expected<Expression, JmesError> Expression::Compile(std::string_view text) {
  try {
    auto program = std::make_shared<detail::Program>();
    program->text = std::string(text);
    program->root = detail::Parse(program->text);
    program->literalCount = numberLiterals(*program->root);
    return Expression(std::move(program));
  } catch (const detail::EngineError& e) {
    return std::unexpected(e.error);
  } catch (const std::exception& e) {
    return std::unexpected(JmesError{JmesError::Kind::Syntax, e.what(), 0});
  }
}

std::expected<json::Value, JmesError> Expression::Search(json::Value document, json::Arena& arena) const {
  try {
    detail::Interpreter interpreter(*program_, arena);
    json::Value result = interpreter.Eval(*program_->root, document);
    // Built lists may refer to one part many times (`[@, @]`), so what the result would print
    // can be far larger than what evaluation built. Nodes of the document alone need no check.
    if (interpreter.Built() && detail::CountResultNodes(result, detail::kMaxResultNodes) > detail::kMaxResultNodes) {
      // The first handler below catches this, so the caller receives it as an ordinary
      // InvalidValue error.
      detail::Throw(JmesError::Kind::InvalidValue,
                    "the query result would hold more than " + std::to_string(detail::kMaxResultNodes) + " values");
    }
    return result;
  } catch (const detail::EngineError& e) {
    return std::unexpected(e.error);
  } catch (const std::exception& e) {
    return std::unexpected(JmesError{JmesError::Kind::InvalidValue, e.what(), 0});
  }
}

}  // namespace vexa::platform::jmespath
