/*
 * Builds the syntax tree by operator precedence. Expression takes one token as a prefix through
 * Nud, then lets Led extend the result for as long as the next token binds more tightly than the
 * caller's limit. Projections take what follows them as their right child through ProjectionRhs,
 * which decides where the projection ends. Function names and argument counts are settled here as
 * well. Both the recursion and the depth of the finished tree are held to kMaxDepth, and errors
 * leave by exception.
 */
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

// Higher values bind more tightly: `a || b && c` groups as `a || (b && c)` because 3 beats 2.
// Tokens that cannot continue an expression get 0, which stops the loop in Expression at any
// limit.
int BindingPower(TokenKind kind) {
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
    // Lies below kProjectionStop, so a flatten ends the projection before it. In `a[*].b[]` the
    // `[]` flattens the whole list of b values and not each b.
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

Comparison ComparisonOf(TokenKind kind) {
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
      // Also covers Equal. Led calls this for the six comparison tokens only.
      return Comparison::Equal;
  }
}

using NodePtr = std::unique_ptr<Node>;

// Reads the token list from front to back without backtracking. The functions expect the token
// that selected them to be consumed already, so Current() is the one after it.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text), tokens_(Tokenize(text)) {}

  NodePtr Run() {
    NodePtr root = Expression(0);
    // Expression(0) stops without error at a token it cannot use, so leftovers have to be caught
    // here: in `a b` it returns after a, and b is reported.
    if (Current().kind != TokenKind::Eof) {
      Fail(Current(), "unexpected " + DescribeToken(Current()) + " after a complete expression");
    }
    return root;
  }

 private:
  // Counts the nesting of Expression calls, which is how the parser recurses.
  struct DepthGuard {
    // A throw from this constructor skips the destructor and leaves the count raised. That has no
    // effect, since the error ends the whole parse.
    explicit DepthGuard(Parser& parser) : parser(parser) {
      if (++parser.nesting_ > kMaxDepth)
        parser.TooDeep();
    }
    ~DepthGuard() { --parser.nesting_; }
    Parser& parser;
  };

  const Token& Current() const { return tokens_[pos_]; }
  TokenKind Lookahead(std::size_t n) const {
    // Looking beyond the end yields the Eof token, the last in the list. Lookahead(0) is the
    // current token.
    return tokens_[std::min(pos_ + n, tokens_.size() - 1)].kind;
  }
  void Advance() {
    // Never moves past Eof, so Current() stays valid however often this is called.
    if (pos_ + 1 < tokens_.size())
      ++pos_;
  }

  [[noreturn]] void Fail(const Token& token, const std::string& detail) const {
    ThrowSyntaxError(text_, token.position, detail);
  }
  [[noreturn]] void TooDeep() const {
    Fail(Current(),
         "the expression is nested more than " + std::to_string(kMaxDepth) + " levels deep");
  }
  [[noreturn]] void Unexpected(const Token& token) const {
    if (token.kind == TokenKind::Eof)
      Fail(token, "the expression is incomplete");
    Fail(token, "unexpected " + DescribeToken(token));
  }

  void Match(TokenKind kind) {
    if (Current().kind != kind) {
      Fail(Current(), "expected " + DescribeToken(kind) + " but found " + DescribeToken(Current()));
    }
    Advance();
  }

  NodePtr Make(NodeKind kind) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    return node;
  }
  void Adopt(Node& parent, NodePtr child) {
    // A node is one level deeper than its deepest child. This limit is needed besides DepthGuard
    // because the loop in Expression nests to the left without recursing: each further `== x` in
    // `a == b == c` wraps the tree once more.
    parent.depth = std::max(parent.depth, child->depth + 1);
    if (parent.depth > kMaxDepth)
      TooDeep();
    parent.children.push_back(std::move(child));
  }
  NodePtr Make(NodeKind kind, NodePtr a) {
    NodePtr node = Make(kind);
    Adopt(*node, std::move(a));
    return node;
  }
  NodePtr Make(NodeKind kind, NodePtr a, NodePtr b) {
    NodePtr node = Make(kind, std::move(a));
    Adopt(*node, std::move(b));
    return node;
  }

  // `a | b | c`, `a || b || c` and `a && b && c` are associative: a chain is one node with an
  // operand per segment, so its length is no nesting.
  NodePtr Chain(NodeKind kind, NodePtr left, NodePtr right) {
    // For `a || b || c` the first step makes Or(a, b) and the second appends c to it. A group on
    // the right, as in `a || (b || c)`, remains a nested operand.
    if (left->kind == kind) {
      Adopt(*left, std::move(right));
      return left;
    }
    return Make(kind, std::move(left), std::move(right));
  }

  // Parses up to the first token that binds no more tightly than binding_power. The strict
  // comparison makes equal operators group to the left, so `a == b == c` is `(a == b) == c`.
  NodePtr Expression(int binding_power) {
    DepthGuard guard(*this);
    // Not const, because Nud moves the literal out of the token. Each token is consumed once, so
    // nothing reads the emptied literal later.
    Token& token = tokens_[pos_];
    Advance();
    NodePtr left = Nud(token);
    while (binding_power < BindingPower(Current().kind)) {
      const Token& next = Current();
      Advance();
      left = Led(next, std::move(left));
    }
    return left;
  }

  NodePtr Nud(Token& token) {
    switch (token.kind) {
      case TokenKind::Literal: {
        NodePtr node = Make(NodeKind::Literal);
        node->literal = std::move(token.literal);
        return node;
      }
      case TokenKind::UnquotedIdentifier:
        return Field(token);
      case TokenKind::QuotedIdentifier:
        // Quoted and plain names both become Field nodes, so FunctionCall could no longer tell
        // them apart; the check has to be made while the token is known.
        if (Current().kind == TokenKind::LParen) {
          Fail(token, "a quoted identifier cannot name a function");
        }
        return Field(token);
      case TokenKind::Star: {
        NodePtr right = Current().kind == TokenKind::RBracket
                            ? Make(NodeKind::Identity)
                            : ProjectionRhs(BindingPower(TokenKind::Star));
        // With nothing on its left, the projection works on the current value, for which Identity
        // stands: `*.a` becomes ValueProjection(Identity, a).
        return Make(NodeKind::ValueProjection, Make(NodeKind::Identity), std::move(right));
      }
      case TokenKind::Filter:
        return LedFilter(Make(NodeKind::Identity));
      case TokenKind::LBrace:
        return MultiSelectHash();
      case TokenKind::LParen: {
        // Brackets leave no node behind, but they do end a projection: in `(a[*]).b` the field b
        // is applied to the resulting list, while in `a[*].b` it is applied to each element.
        NodePtr inner = Expression(0);
        Match(TokenKind::RParen);
        return inner;
      }
      case TokenKind::Flatten:
        return LedFlatten(Make(NodeKind::Identity));
      case TokenKind::Not:
        return Make(NodeKind::Not, Expression(BindingPower(TokenKind::Not)));
      case TokenKind::LBracket:
        if (Current().kind == TokenKind::Number || Current().kind == TokenKind::Colon) {
          return ProjectIfSlice(Make(NodeKind::Identity), IndexOrSlice());
        }
        // Only `[*]` is a projection. In `[*.a]` or `[*, a]` something else follows the star, so
        // it opens a multi-select list.
        if (Current().kind == TokenKind::Star && Lookahead(1) == TokenKind::RBracket) {
          Advance();
          Advance();
          NodePtr right = ProjectionRhs(BindingPower(TokenKind::Star));
          return Make(NodeKind::Projection, Make(NodeKind::Identity), std::move(right));
        }
        return MultiSelectList();
      case TokenKind::Current:
        return Make(NodeKind::Identity);
      case TokenKind::Expref:
        // The limit is 0, so the reference reaches to the next ',' or ')': `&a || b` refers to the
        // whole of `a || b`.
        return Make(NodeKind::ExpressionReference, Expression(BindingPower(TokenKind::Expref)));
      default:
        Unexpected(token);
    }
  }

  NodePtr Led(const Token& token, NodePtr left) {
    switch (token.kind) {
      case TokenKind::Dot:
        if (Current().kind == TokenKind::Star) {
          Advance();
          NodePtr right = ProjectionRhs(BindingPower(TokenKind::Dot));
          return Make(NodeKind::ValueProjection, std::move(left), std::move(right));
        } else {
          // Only what binds more tightly than a dot joins the right side: `a.b[0]` becomes
          // Subexpression(a, b[0]), whereas a following `.c` returns to the loop and is appended
          // to the same node.
          NodePtr right = DotRhs(BindingPower(TokenKind::Dot));
          // Chains of fields stay one flat node rather than a deep tree.
          if (left->kind == NodeKind::Subexpression) {
            Adopt(*left, std::move(right));
            return left;
          }
          return Make(NodeKind::Subexpression, std::move(left), std::move(right));
        }
      case TokenKind::Pipe:
        return Chain(NodeKind::Pipe, std::move(left), Expression(BindingPower(TokenKind::Pipe)));
      case TokenKind::Or:
        return Chain(NodeKind::Or, std::move(left), Expression(BindingPower(TokenKind::Or)));
      case TokenKind::And:
        return Chain(NodeKind::And, std::move(left), Expression(BindingPower(TokenKind::And)));
      case TokenKind::LParen:
        return FunctionCall(token, std::move(left));
      case TokenKind::Filter:
        return LedFilter(std::move(left));
      case TokenKind::Flatten:
        return LedFlatten(std::move(left));
      case TokenKind::Equal:
      case TokenKind::NotEqual:
      case TokenKind::Less:
      case TokenKind::LessEqual:
      case TokenKind::Greater:
      case TokenKind::GreaterEqual: {
        NodePtr node =
            Make(NodeKind::Comparator, std::move(left), Expression(BindingPower(token.kind)));
        node->comparison = ComparisonOf(token.kind);
        return node;
      }
      case TokenKind::LBracket:
        if (Current().kind == TokenKind::Number || Current().kind == TokenKind::Colon) {
          return ProjectIfSlice(std::move(left), IndexOrSlice());
        }
        // After an expression a bracket cannot open a multi-select list, so `a[b]` is refused;
        // that is written `a.[b]`.
        if (Current().kind != TokenKind::Star) {
          Fail(Current(),
               "expected an index, a slice or '*' inside '[ ]', found " + DescribeToken(Current()));
        }
        Advance();
        Match(TokenKind::RBracket);
        return Make(NodeKind::Projection, std::move(left),
                    ProjectionRhs(BindingPower(TokenKind::Star)));
      default:
        Unexpected(token);
    }
  }

  NodePtr Field(const Token& token) {
    NodePtr node = Make(NodeKind::Field);
    node->name = token.text;
    return node;
  }

  // The condition is parsed before the right side but adopted last, so the children are the
  // source, the right side and the condition, in that order.
  NodePtr LedFilter(NodePtr left) {
    NodePtr condition = Expression(0);
    Match(TokenKind::RBracket);
    NodePtr right = Current().kind == TokenKind::Flatten
                        ? Make(NodeKind::Identity)
                        : ProjectionRhs(BindingPower(TokenKind::Filter));
    NodePtr node = Make(NodeKind::FilterProjection, std::move(left), std::move(right));
    Adopt(*node, std::move(condition));
    return node;
  }

  // The inner node flattens and the projection around it applies the rest to each element. With
  // the limit of 9 a second `[]` is not taken into the right side, so `a[][]` flattens the result
  // of the first flatten.
  NodePtr LedFlatten(NodePtr left) {
    NodePtr flattened = Make(NodeKind::Flatten, std::move(left));
    return Make(NodeKind::Projection, std::move(flattened),
                ProjectionRhs(BindingPower(TokenKind::Flatten)));
  }

  NodePtr FunctionCall(const Token& paren, NodePtr left) {
    if (left->kind != NodeKind::Field)
      Fail(paren, "only a plain name can be called as a function");
    std::vector<NodePtr> args;
    if (Current().kind != TokenKind::RParen) {
      while (true) {
        // A trailing comma, as in `f(a,)`, fails here because ')' cannot start an expression. An
        // empty argument list skips the loop.
        args.push_back(Expression(0));
        if (Current().kind == TokenKind::RParen)
          break;
        if (Current().kind != TokenKind::Comma) {
          Fail(Current(), "expected ',' or ')' in the arguments of " + left->name + "(), found " +
                              DescribeToken(Current()));
        }
        Advance();
      }
    }
    Match(TokenKind::RParen);
    // Looked up only after the closing parenthesis, so a syntax error in the arguments is reported
    // before an unknown name. The name and the argument count are not syntax errors and are thrown
    // without a position.
    const Function* function = FindFunction(left->name);
    if (function == nullptr) {
      Throw(JmesError::Kind::UnknownFunction, "unknown function " + left->name + "()");
    }
    CheckArity(*function, args.size());
    NodePtr node = Make(NodeKind::Function);
    node->name = left->name;
    node->function = function;
    for (NodePtr& arg : args) Adopt(*node, std::move(arg));
    return node;
  }

  NodePtr IndexOrSlice() {
    // A colon in first or second place marks a slice, as in `[:2]` or `[1:]`. Otherwise the
    // current token is a number, since callers enter only on a number or a colon.
    if (Lookahead(0) == TokenKind::Colon || Lookahead(1) == TokenKind::Colon)
      return Slice();
    NodePtr node = Make(NodeKind::Index);
    node->index = Current().number;
    Match(TokenKind::Number);
    Match(TokenKind::RBracket);
    return node;
  }

  // part counts the colons passed and selects start, stop or step. In `[1:5]` 1 goes to slice[0]
  // and 5 to slice[1], and the step stays unset; `[::2]` sets only slice[2]. Two numbers without a
  // colon between them are refused, and Eof ends the loop through the same error.
  NodePtr Slice() {
    NodePtr node = Make(NodeKind::Slice);
    int part = 0;
    while (Current().kind != TokenKind::RBracket) {
      if (Current().kind == TokenKind::Colon) {
        if (++part == 3)
          Fail(Current(), "a slice has at most three parts (start:stop:step)");
      } else if (Current().kind == TokenKind::Number && !node->slice[part]) {
        node->slice[part] = Current().number;
      } else {
        Fail(Current(),
             "expected a number, ':' or ']' in a slice, found " + DescribeToken(Current()));
      }
      Advance();
    }
    Match(TokenKind::RBracket);
    if (node->slice[2] && *node->slice[2] == 0) {
      Throw(JmesError::Kind::InvalidValue, "the step of a slice cannot be 0");
    }
    return node;
  }

  // A slice projects what follows it over its elements; an index does not.
  NodePtr ProjectIfSlice(NodePtr left, NodePtr right) {
    // Read before right is moved away below.
    bool slice = right->kind == NodeKind::Slice;
    NodePtr indexed;
    // Successive indexes share one node: `a[0][1]` becomes IndexExpression(a, 0, 1). After a slice
    // the next bracket belongs to the projection instead, so in `a[1:3][0]` the index applies to
    // each element.
    if (left->kind == NodeKind::IndexExpression) {
      Adopt(*left, std::move(right));
      indexed = std::move(left);
    } else {
      indexed = Make(NodeKind::IndexExpression, std::move(left), std::move(right));
    }
    if (!slice)
      return indexed;
    return Make(NodeKind::Projection, std::move(indexed),
                ProjectionRhs(BindingPower(TokenKind::Star)));
  }

  // Chooses what is applied to each projected element. Weakly binding tokens, Eof among them,
  // leave the elements unchanged, so `a[*] == b` compares the whole list. A bracket is left unread
  // for Expression to take as a prefix, while a dot is consumed first.
  NodePtr ProjectionRhs(int binding_power) {
    TokenKind kind = Current().kind;
    if (BindingPower(kind) < kProjectionStop)
      return Make(NodeKind::Identity);
    if (kind == TokenKind::LBracket || kind == TokenKind::Filter)
      return Expression(binding_power);
    if (kind == TokenKind::Dot) {
      Advance();
      return DotRhs(binding_power);
    }
    Fail(Current(), "unexpected " + DescribeToken(kind) + " after a projection");
  }

  // An identifier or star stays unread because Expression consumes its own first token. The
  // opening bracket or brace is consumed here, since the multi-select functions start after it.
  NodePtr DotRhs(int binding_power) {
    switch (Current().kind) {
      case TokenKind::UnquotedIdentifier:
      case TokenKind::QuotedIdentifier:
      case TokenKind::Star:
        return Expression(binding_power);
      case TokenKind::LBracket:
        Advance();
        return MultiSelectList();
      case TokenKind::LBrace:
        Advance();
        return MultiSelectHash();
      default:
        Fail(Current(), "expected an identifier, '*', '[' or '{' after '.', found " +
                            DescribeToken(Current()));
    }
  }

  NodePtr MultiSelectList() {
    NodePtr node = Make(NodeKind::MultiSelectList);
    while (true) {
      // At least one element is required: in `[ ]` the closing bracket cannot start an expression
      // and is reported as unexpected.
      Adopt(*node, Expression(0));
      if (Current().kind == TokenKind::RBracket)
        break;
      Match(TokenKind::Comma);
    }
    Match(TokenKind::RBracket);
    return node;
  }

  NodePtr MultiSelectHash() {
    NodePtr node = Make(NodeKind::MultiSelectHash);
    while (true) {
      const Token& key = Current();
      if (key.kind != TokenKind::UnquotedIdentifier && key.kind != TokenKind::QuotedIdentifier) {
        Fail(key, "expected a key name in '{ }', found " + DescribeToken(key));
      }
      // The key at index i belongs to the child at index i, so both are added in the same round.
      // Repeated keys are kept as separate entries.
      node->keys.push_back(key.text);
      Advance();
      Match(TokenKind::Colon);
      Adopt(*node, Expression(0));
      if (Current().kind == TokenKind::RBrace)
        break;
      Match(TokenKind::Comma);
    }
    Match(TokenKind::RBrace);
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
