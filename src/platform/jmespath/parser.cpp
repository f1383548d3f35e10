#include "platform/jmespath/parser.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/jmespath/functions.h"
#include "platform/jmespath/lexer.h"

namespace vexa::platform::jmespath::detail {
namespace {

// Tokens whose binding power is below this end the right side of a projection.
constexpr int kProjectionStop = 10;

int powerOf(TokenKind kind) {
  switch (kind) {
    case TokenKind::Pipe:
      return 1;
    case TokenKind::Or:
      return 2;
    case TokenKind::And:
      return 3;
    case TokenKind::Equal:
    case TokenKind::NotEqual:
    case TokenKind::Less:
    case TokenKind::LessEqual:
    case TokenKind::Greater:
    case TokenKind::GreaterEqual:
      return 5;
    case TokenKind::Flatten:
      return 9;
    case TokenKind::Star:
      return 20;
    case TokenKind::Filter:
      return 21;
    case TokenKind::Dot:
      return 40;
    case TokenKind::Not:
      return 45;
    case TokenKind::LBrace:
      return 50;
    case TokenKind::LBracket:
      return 55;
    case TokenKind::LParen:
      return 60;
    case TokenKind::Eof:
    case TokenKind::UnquotedIdentifier:
    case TokenKind::QuotedIdentifier:
    case TokenKind::Literal:
    case TokenKind::Number:
    case TokenKind::RBracket:
    case TokenKind::RBrace:
    case TokenKind::RParen:
    case TokenKind::Comma:
    case TokenKind::Colon:
    case TokenKind::Expref:
    case TokenKind::Current:
      return 0;
  }
  return 0;
}

Comparison comparisonOf(TokenKind kind) {
  switch (kind) {
    case TokenKind::NotEqual:
      return Comparison::NotEqual;
    case TokenKind::Less:
      return Comparison::Less;
    case TokenKind::LessEqual:
      return Comparison::LessEqual;
    case TokenKind::Greater:
      return Comparison::Greater;
    case TokenKind::GreaterEqual:
      return Comparison::GreaterEqual;
    default:
      return Comparison::Equal;
  }
}

using NodePtr = std::unique_ptr<Node>;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text), tokens_(Tokenize(text)) {}

  NodePtr Run() {
    NodePtr root = expression(0);
    if (current().kind != TokenKind::Eof) {
      fail(current(), "unexpected " + DescribeToken(current()) + " after a complete expression");
    }
    return root;
  }

 private:
  // Counts the nesting of expression() calls, which is how the parser recurses.
  struct DepthGuard {
    explicit DepthGuard(Parser& parser) : parser(parser) {
      if (++parser.nesting_ > kMaxDepth) parser.tooDeep();
    }
    ~DepthGuard() { --parser.nesting_; }
    Parser& parser;
  };

  const Token& current() const { return tokens_[pos_]; }
  TokenKind lookahead(std::size_t n) const { return tokens_[std::min(pos_ + n, tokens_.size() - 1)].kind; }
  void advance() {
    if (pos_ + 1 < tokens_.size()) ++pos_;
  }

  [[noreturn]] void fail(const Token& token, const std::string& detail) const {
    ThrowSyntaxError(text_, token.position, detail);
  }
  [[noreturn]] void tooDeep() const {
    fail(current(), "the expression is nested more than " + std::to_string(kMaxDepth) + " levels deep");
  }
  [[noreturn]] void unexpected(const Token& token) const {
    if (token.kind == TokenKind::Eof) fail(token, "the expression is incomplete");
    fail(token, "unexpected " + DescribeToken(token));
  }

  void match(TokenKind kind) {
    if (current().kind != kind) {
      fail(current(), "expected " + DescribeToken(kind) + " but found " + DescribeToken(current()));
    }
    advance();
  }

  NodePtr make(NodeKind kind) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    return node;
  }
  void adopt(Node& parent, NodePtr child) {
    parent.depth = std::max(parent.depth, child->depth + 1);
    if (parent.depth > kMaxDepth) tooDeep();
    parent.children.push_back(std::move(child));
  }
  NodePtr make(NodeKind kind, NodePtr a) {
    NodePtr node = make(kind);
    adopt(*node, std::move(a));
    return node;
  }
  NodePtr make(NodeKind kind, NodePtr a, NodePtr b) {
    NodePtr node = make(kind, std::move(a));
    adopt(*node, std::move(b));
    return node;
  }

  // `a | b | c`, `a || b || c` and `a && b && c` are associative: a chain is one node with an
  // operand per segment, so its length is no nesting.
  NodePtr chain(NodeKind kind, NodePtr left, NodePtr right) {
    if (left->kind == kind) {
      adopt(*left, std::move(right));
      return left;
    }
    return make(kind, std::move(left), std::move(right));
  }

  NodePtr expression(int bindingPower) {
    DepthGuard guard(*this);
    Token& token = tokens_[pos_];
    advance();
    NodePtr left = nud(token);
    while (bindingPower < powerOf(current().kind)) {
      const Token& next = current();
      advance();
      left = led(next, std::move(left));
    }
    return left;
  }

  NodePtr nud(Token& token) {
    switch (token.kind) {
      case TokenKind::Literal: {
        NodePtr node = make(NodeKind::Literal);
        node->literal = std::move(token.literal);
        return node;
      }
      case TokenKind::UnquotedIdentifier:
        return field(token);
      case TokenKind::QuotedIdentifier:
        if (current().kind == TokenKind::LParen) {
          fail(token, "a quoted identifier cannot name a function");
        }
        return field(token);
      case TokenKind::Star: {
        NodePtr right =
            current().kind == TokenKind::RBracket ? make(NodeKind::Identity) : projectionRhs(powerOf(TokenKind::Star));
        return make(NodeKind::ValueProjection, make(NodeKind::Identity), std::move(right));
      }
      case TokenKind::Filter:
        return ledFilter(make(NodeKind::Identity));
      case TokenKind::LBrace:
        return multiSelectHash();
      case TokenKind::LParen: {
        NodePtr inner = expression(0);
        match(TokenKind::RParen);
        return inner;
      }
      case TokenKind::Flatten:
        return ledFlatten(make(NodeKind::Identity));
      case TokenKind::Not:
        return make(NodeKind::Not, expression(powerOf(TokenKind::Not)));
      case TokenKind::LBracket:
        if (current().kind == TokenKind::Number || current().kind == TokenKind::Colon) {
          return projectIfSlice(make(NodeKind::Identity), indexOrSlice());
        }
        if (current().kind == TokenKind::Star && lookahead(1) == TokenKind::RBracket) {
          advance();
          advance();
          NodePtr right = projectionRhs(powerOf(TokenKind::Star));
          return make(NodeKind::Projection, make(NodeKind::Identity), std::move(right));
        }
        return multiSelectList();
      case TokenKind::Current:
        return make(NodeKind::Identity);
      case TokenKind::Expref:
        return make(NodeKind::ExpressionReference, expression(powerOf(TokenKind::Expref)));
      default:
        unexpected(token);
    }
  }

  NodePtr led(const Token& token, NodePtr left) {
    switch (token.kind) {
      case TokenKind::Dot:
        if (current().kind == TokenKind::Star) {
          advance();
          NodePtr right = projectionRhs(powerOf(TokenKind::Dot));
          return make(NodeKind::ValueProjection, std::move(left), std::move(right));
        } else {
          NodePtr right = dotRhs(powerOf(TokenKind::Dot));
          // Chains of fields stay one flat node rather than a deep tree.
          if (left->kind == NodeKind::Subexpression) {
            adopt(*left, std::move(right));
            return left;
          }
          return make(NodeKind::Subexpression, std::move(left), std::move(right));
        }
      case TokenKind::Pipe:
        return chain(NodeKind::Pipe, std::move(left), expression(powerOf(TokenKind::Pipe)));
      case TokenKind::Or:
        return chain(NodeKind::Or, std::move(left), expression(powerOf(TokenKind::Or)));
      case TokenKind::And:
        return chain(NodeKind::And, std::move(left), expression(powerOf(TokenKind::And)));
      case TokenKind::LParen:
        return functionCall(token, std::move(left));
      case TokenKind::Filter:
        return ledFilter(std::move(left));
      case TokenKind::Flatten:
        return ledFlatten(std::move(left));
      case TokenKind::Equal:
      case TokenKind::NotEqual:
      case TokenKind::Less:
      case TokenKind::LessEqual:
      case TokenKind::Greater:
      case TokenKind::GreaterEqual: {
        NodePtr node = make(NodeKind::Comparator, std::move(left), expression(powerOf(token.kind)));
        node->comparison = comparisonOf(token.kind);
        return node;
      }
      case TokenKind::LBracket:
        if (current().kind == TokenKind::Number || current().kind == TokenKind::Colon) {
          return projectIfSlice(std::move(left), indexOrSlice());
        }
        if (current().kind != TokenKind::Star) {
          fail(current(), "expected an index, a slice or '*' inside '[ ]', found " + DescribeToken(current()));
        }
        advance();
        match(TokenKind::RBracket);
        return make(NodeKind::Projection, std::move(left), projectionRhs(powerOf(TokenKind::Star)));
      default:
        unexpected(token);
    }
  }

  NodePtr field(const Token& token) {
    NodePtr node = make(NodeKind::Field);
    node->name = token.text;
    return node;
  }

  NodePtr ledFilter(NodePtr left) {
    NodePtr condition = expression(0);
    match(TokenKind::RBracket);
    NodePtr right =
        current().kind == TokenKind::Flatten ? make(NodeKind::Identity) : projectionRhs(powerOf(TokenKind::Filter));
    NodePtr node = make(NodeKind::FilterProjection, std::move(left), std::move(right));
    adopt(*node, std::move(condition));
    return node;
  }

  NodePtr ledFlatten(NodePtr left) {
    NodePtr flattened = make(NodeKind::Flatten, std::move(left));
    return make(NodeKind::Projection, std::move(flattened), projectionRhs(powerOf(TokenKind::Flatten)));
  }

  NodePtr functionCall(const Token& paren, NodePtr left) {
    if (left->kind != NodeKind::Field) fail(paren, "only a plain name can be called as a function");
    std::vector<NodePtr> args;
    if (current().kind != TokenKind::RParen) {
      while (true) {
        args.push_back(expression(0));
        if (current().kind == TokenKind::RParen) break;
        if (current().kind != TokenKind::Comma) {
          fail(current(),
               "expected ',' or ')' in the arguments of " + left->name + "(), found " + DescribeToken(current()));
        }
        advance();
      }
    }
    match(TokenKind::RParen);
    const Function* function = FindFunction(left->name);
    if (function == nullptr) {
      Throw(JmesError::Kind::UnknownFunction, "unknown function " + left->name + "()");
    }
    CheckArity(*function, args.size());
    NodePtr node = make(NodeKind::Function);
    node->name = left->name;
    node->function = function;
    for (NodePtr& arg : args) adopt(*node, std::move(arg));
    return node;
  }

  NodePtr indexOrSlice() {
    if (lookahead(0) == TokenKind::Colon || lookahead(1) == TokenKind::Colon) return slice();
    NodePtr node = make(NodeKind::Index);
    node->index = current().number;
    match(TokenKind::Number);
    match(TokenKind::RBracket);
    return node;
  }

  NodePtr slice() {
    NodePtr node = make(NodeKind::Slice);
    int part = 0;
    while (current().kind != TokenKind::RBracket) {
      if (current().kind == TokenKind::Colon) {
        if (++part == 3) fail(current(), "a slice has at most three parts (start:stop:step)");
      } else if (current().kind == TokenKind::Number && !node->slice[part]) {
        node->slice[part] = current().number;
      } else {
        fail(current(), "expected a number, ':' or ']' in a slice, found " + DescribeToken(current()));
      }
      advance();
    }
    match(TokenKind::RBracket);
    if (node->slice[2] && *node->slice[2] == 0) {
      Throw(JmesError::Kind::InvalidValue, "the step of a slice cannot be 0");
    }
    return node;
  }

  // A slice projects what follows it over its elements; an index does not.
  NodePtr projectIfSlice(NodePtr left, NodePtr right) {
    bool slice = right->kind == NodeKind::Slice;
    NodePtr indexed;
    if (left->kind == NodeKind::IndexExpression) {
      adopt(*left, std::move(right));
      indexed = std::move(left);
    } else {
      indexed = make(NodeKind::IndexExpression, std::move(left), std::move(right));
    }
    if (!slice) return indexed;
    return make(NodeKind::Projection, std::move(indexed), projectionRhs(powerOf(TokenKind::Star)));
  }

  NodePtr projectionRhs(int bindingPower) {
    TokenKind kind = current().kind;
    if (powerOf(kind) < kProjectionStop) return make(NodeKind::Identity);
    if (kind == TokenKind::LBracket || kind == TokenKind::Filter) return expression(bindingPower);
    if (kind == TokenKind::Dot) {
      advance();
      return dotRhs(bindingPower);
    }
    fail(current(), "unexpected " + DescribeToken(kind) + " after a projection");
  }

  NodePtr dotRhs(int bindingPower) {
    switch (current().kind) {
      case TokenKind::UnquotedIdentifier:
      case TokenKind::QuotedIdentifier:
      case TokenKind::Star:
        return expression(bindingPower);
      case TokenKind::LBracket:
        advance();
        return multiSelectList();
      case TokenKind::LBrace:
        advance();
        return multiSelectHash();
      default:
        fail(current(), "expected an identifier, '*', '[' or '{' after '.', found " + DescribeToken(current()));
    }
  }

  NodePtr multiSelectList() {
    NodePtr node = make(NodeKind::MultiSelectList);
    while (true) {
      adopt(*node, expression(0));
      if (current().kind == TokenKind::RBracket) break;
      match(TokenKind::Comma);
    }
    match(TokenKind::RBracket);
    return node;
  }

  NodePtr multiSelectHash() {
    NodePtr node = make(NodeKind::MultiSelectHash);
    while (true) {
      const Token& key = current();
      if (key.kind != TokenKind::UnquotedIdentifier && key.kind != TokenKind::QuotedIdentifier) {
        fail(key, "expected a key name in '{ }', found " + DescribeToken(key));
      }
      node->keys.push_back(key.text);
      advance();
      match(TokenKind::Colon);
      adopt(*node, expression(0));
      if (current().kind == TokenKind::RBrace) break;
      match(TokenKind::Comma);
    }
    match(TokenKind::RBrace);
    return node;
  }

  // Needed after tokenizing only to show the source in error messages.
  std::string_view text_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int nesting_ = 0;
};

}  // namespace

// Returns a tree or throws, never null, which lets Compile dereference the root unchecked.
std::unique_ptr<Node> Parse(std::string_view text) {
  return Parser(text).Run();
}

}  // namespace vexa::platform::jmespath::detail
