// Splits an expression into tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/document.h"

namespace vexa::platform::jmespath::detail {

enum class TokenKind {
  Eof,
  UnquotedIdentifier,
  QuotedIdentifier,
  Literal,  // `json` and 'raw string'
  Number,
  Dot,
  Star,
  Flatten,  // []
  Filter,   // [?
  LBracket,
  RBracket,
  LBrace,
  RBrace,
  LParen,
  RParen,
  Comma,
  Colon,
  Pipe,
  Or,
  And,
  Not,
  Expref,   // &
  Current,  // @
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
};

struct Token {
  TokenKind kind = TokenKind::Eof;
  std::size_t position = 0;  // byte offset of the token's first character
  std::size_t length = 0;    // bytes of source text
  std::string text;          // identifier name
  json::OwnedValue literal;  // Literal
  std::int64_t number = 0;   // Number, clamped to +-2^62
};

// Names a kind of token for error messages: "identifier", "']'", "the end of the expression".
std::string DescribeToken(TokenKind kind);
// As above, with the name or number of identifier and number tokens: "identifier \"foo\"".
std::string DescribeToken(const Token& token);

// Throws EngineError (kind Syntax) on an invalid token.
std::vector<Token> Tokenize(std::string_view text);

// Builds the syntax error for a position in the expression: names the column and shows the
// surrounding text with a caret under the offending character.
[[noreturn]] void ThrowSyntaxError(std::string_view text, std::size_t position, const std::string& detail);

}  // namespace vexa::platform::jmespath::detail
