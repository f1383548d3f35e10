#include "platform/jmespath/lexer.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/jmespath/ast.h"
#include "platform/jmespath/value.h"

namespace vexa::platform::jmespath::detail {
namespace {

// Index and slice numbers are clamped here, so that slice arithmetic on them cannot overflow.
constexpr std::int64_t kNumberLimit = std::int64_t{1} << 62;
// Characters of context shown on each side of a syntax error.
constexpr std::size_t kContext = 40;

bool isIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isIdentifierChar(char c) {
  return isIdentifierStart(c) || (c >= '0' && c <= '9');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Literals may be arbitrarily deep JSON; the value they become must stay within kMaxDepth.
bool withinDepth(json::Value root) {
  std::vector<std::pair<json::Value, int>> pending{{root, 1}};
  while (!pending.empty()) {
    auto [value, depth] = pending.back();
    pending.pop_back();
    if (depth > kMaxDepth) return false;
    for (const json::Value& element : value.Elements()) pending.emplace_back(element, depth + 1);
    for (const json::Member& member : value.Members()) pending.emplace_back(member.value(), depth + 1);
  }
  return true;
}

// Numbers are held as doubles, whatever form the literal text had. The literal's own document is
// changed in place.
void normalizeNumbers(json::Document& document) {
  if (document.root().IsInteger()) {
    document.SetRoot(json::Value::Double(document.root().AsDouble()));
    return;
  }
  std::vector<json::Value> pending{document.root()};
  const auto visit = [&pending](const json::Value& child) {
    if (child.IsInteger()) {
      json::Value::RewriteInPlace(child, json::Value::Double(child.AsDouble()));
    } else if (child.IsArray() || child.IsObject()) {
      pending.push_back(child);
    }
  };
  while (!pending.empty()) {
    const json::Value value = pending.back();
    pending.pop_back();
    for (const json::Value& element : value.Elements()) visit(element);
    for (const json::Member& member : value.Members()) visit(member.value());
  }
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    while (true) {
      while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
      if (pos_ >= text_.size()) break;
      tokens.push_back(next());
    }
    Token eof;
    eof.kind = TokenKind::Eof;
    eof.position = text_.size();
    tokens.push_back(std::move(eof));
    return tokens;
  }

 private:
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  char peek(std::size_t ahead = 1) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

  Token simple(TokenKind kind, std::size_t length) {
    Token token;
    token.kind = kind;
    token.position = pos_;
    token.length = length;
    pos_ += length;
    return token;
  }

  Token next() {
    char c = text_[pos_];
    if (isIdentifierStart(c)) return identifier();
    if (isDigit(c) || (c == '-' && isDigit(peek()))) return number();
    switch (c) {
      case '.':
        return simple(TokenKind::Dot, 1);
      case '*':
        return simple(TokenKind::Star, 1);
      case ']':
        return simple(TokenKind::RBracket, 1);
      case '{':
        return simple(TokenKind::LBrace, 1);
      case '}':
        return simple(TokenKind::RBrace, 1);
      case '(':
        return simple(TokenKind::LParen, 1);
      case ')':
        return simple(TokenKind::RParen, 1);
      case ',':
        return simple(TokenKind::Comma, 1);
      case ':':
        return simple(TokenKind::Colon, 1);
      case '@':
        return simple(TokenKind::Current, 1);
      case '[':
        if (peek() == ']') return simple(TokenKind::Flatten, 2);
        if (peek() == '?') return simple(TokenKind::Filter, 2);
        return simple(TokenKind::LBracket, 1);
      case '|':
        return peek() == '|' ? simple(TokenKind::Or, 2) : simple(TokenKind::Pipe, 1);
      case '&':
        return peek() == '&' ? simple(TokenKind::And, 2) : simple(TokenKind::Expref, 1);
      case '!':
        return peek() == '=' ? simple(TokenKind::NotEqual, 2) : simple(TokenKind::Not, 1);
      case '<':
        return peek() == '=' ? simple(TokenKind::LessEqual, 2) : simple(TokenKind::Less, 1);
      case '>':
        return peek() == '=' ? simple(TokenKind::GreaterEqual, 2) : simple(TokenKind::Greater, 1);
      case '=':
        if (peek() == '=') return simple(TokenKind::Equal, 2);
        ThrowSyntaxError(text_, pos_, "'=' is not an operator; use '==' to compare");
      case '"':
        return quotedIdentifier();
      case '\'':
        return rawString();
      case '`':
        return jsonLiteral();
      case '-':
        ThrowSyntaxError(text_, pos_, "'-' must be followed by digits");
      default:
        break;
    }
    std::size_t length = 1;
    while (pos_ + length < text_.size() && isContinuation(text_[pos_ + length])) ++length;
    ThrowSyntaxError(text_, pos_, "unexpected character '" + std::string(text_.substr(pos_, length)) + "'");
  }

  Token identifier() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && isIdentifierChar(text_[pos_])) ++pos_;
    Token token;
    token.kind = TokenKind::UnquotedIdentifier;
    token.position = start;
    token.length = pos_ - start;
    token.text = std::string(text_.substr(start, pos_ - start));
    return token;
  }

  Token number() {
    std::size_t start = pos_;
    bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    std::int64_t value = 0;
    while (pos_ < text_.size() && isDigit(text_[pos_])) {
      std::int64_t digit = text_[pos_] - '0';
      value = value > kNumberLimit / 10 ? kNumberLimit : std::min(kNumberLimit, value * 10 + digit);
      ++pos_;
    }
    Token token;
    token.kind = TokenKind::Number;
    token.position = start;
    token.length = pos_ - start;
    token.number = negative ? -value : value;
    return token;
  }

  // Finds the closing delimiter, skipping characters escaped with a backslash.
  std::size_t findClosing(char delimiter, const char* what) {
    std::size_t i = pos_ + 1;
    while (i < text_.size() && text_[i] != delimiter) {
      if (text_[i] == '\\' && i + 1 < text_.size()) ++i;
      ++i;
    }
    if (i >= text_.size()) ThrowSyntaxError(text_, pos_, std::string("unterminated ") + what);
    return i;
  }

  Token quotedIdentifier() {
    std::size_t end = findClosing('"', "quoted identifier");
    std::string_view source = text_.substr(pos_, end + 1 - pos_);
    nlohmann::json parsed = nlohmann::json::parse(source, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_string()) {
      ThrowSyntaxError(text_, pos_, "invalid quoted identifier " + std::string(source));
    }
    Token token;
    token.kind = TokenKind::QuotedIdentifier;
    token.position = pos_;
    token.length = source.size();
    token.text = parsed.get<std::string>();
    pos_ = end + 1;
    return token;
  }

  // Raw strings keep every character except the escaped quote.
  Token rawString() {
    std::size_t end = findClosing('\'', "raw string");
    std::string value;
    for (std::size_t i = pos_ + 1; i < end; ++i) {
      if (text_[i] == '\\' && i + 1 < end && text_[i + 1] == '\'') {
        value += '\'';
        ++i;
      } else {
        value += text_[i];
      }
    }
    Token token;
    token.kind = TokenKind::Literal;
    token.position = pos_;
    token.length = end + 1 - pos_;
    token.literal = json::OwnedValue(json::Value::String(value));
    pos_ = end + 1;
    return token;
  }

  Token jsonLiteral() {
    std::size_t end = findClosing('`', "literal");
    std::string source;
    for (std::size_t i = pos_ + 1; i < end; ++i) {
      if (text_[i] == '\\' && i + 1 < end && text_[i + 1] == '`') {
        source += '`';
        ++i;
      } else {
        source += text_[i];
      }
    }
    // The reference parser tells text that is no JSON from JSON that is merely too deep, which
    // the document parser refuses alike.
    if (!nlohmann::json::accept(source)) {
      ThrowSyntaxError(text_, pos_, "invalid JSON in literal `" + source + "`");
    }
    auto parsed = json::ParseDocument(source);
    if (!parsed || !withinDepth(parsed->root())) {
      ThrowSyntaxError(text_, pos_, "literal nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    normalizeNumbers(*parsed);
    Token token;
    token.kind = TokenKind::Literal;
    token.position = pos_;
    token.length = end + 1 - pos_;
    token.literal = json::OwnedValue(parsed->root());
    pos_ = end + 1;
    return token;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string DescribeToken(TokenKind kind) {
  switch (kind) {
    case TokenKind::Eof:
      return "the end of the expression";
    case TokenKind::UnquotedIdentifier:
      return "identifier";
    case TokenKind::QuotedIdentifier:
      return "quoted identifier";
    case TokenKind::Literal:
      return "literal";
    case TokenKind::Number:
      return "number";
    case TokenKind::Dot:
      return "'.'";
    case TokenKind::Star:
      return "'*'";
    case TokenKind::Flatten:
      return "'[]'";
    case TokenKind::Filter:
      return "'[?'";
    case TokenKind::LBracket:
      return "'['";
    case TokenKind::RBracket:
      return "']'";
    case TokenKind::LBrace:
      return "'{'";
    case TokenKind::RBrace:
      return "'}'";
    case TokenKind::LParen:
      return "'('";
    case TokenKind::RParen:
      return "')'";
    case TokenKind::Comma:
      return "','";
    case TokenKind::Colon:
      return "':'";
    case TokenKind::Pipe:
      return "'|'";
    case TokenKind::Or:
      return "'||'";
    case TokenKind::And:
      return "'&&'";
    case TokenKind::Not:
      return "'!'";
    case TokenKind::Expref:
      return "'&'";
    case TokenKind::Current:
      return "'@'";
    case TokenKind::Equal:
      return "'=='";
    case TokenKind::NotEqual:
      return "'!='";
    case TokenKind::Less:
      return "'<'";
    case TokenKind::LessEqual:
      return "'<='";
    case TokenKind::Greater:
      return "'>'";
    case TokenKind::GreaterEqual:
      return "'>='";
  }
  return "token";
}

std::string DescribeToken(const Token& token) {
  switch (token.kind) {
    case TokenKind::UnquotedIdentifier:
    case TokenKind::QuotedIdentifier:
      // Longer names are left out to keep the message short. dump adds the quotes and escapes
      // control characters, so a name containing a line break stays on one line; the replace
      // handler keeps it from throwing on invalid UTF-8.
      if (token.text.size() <= 40)
        return DescribeToken(token.kind) + " " +
               nlohmann::json(token.text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return DescribeToken(token.kind);
    case TokenKind::Number:
      // Prints the stored value, so a number beyond the limit appears clamped and not as it was
      // typed.
      return "number " + std::to_string(token.number);
    default:
      return DescribeToken(token.kind);
  }
}

// The whole text is tokenized before parsing begins, so a bad token near the end is reported ahead
// of a grammar error near the start.
std::vector<Token> Tokenize(std::string_view text) {
  return Lexer(text).Run();
}

void ThrowSyntaxError(std::string_view text, std::size_t position, const std::string& detail) {
  if (position > text.size()) position = text.size();
  std::size_t column = CodePointCount(text.substr(0, position)) + 1;

  // A window of code points around the position, control characters shown as spaces.
  std::size_t start = position;
  for (std::size_t n = 0; start > 0 && n < kContext;) {
    --start;
    if (!isContinuation(text[start])) ++n;
  }
  std::size_t end = position;
  for (std::size_t n = 0; end < text.size() && n <= kContext;) {
    ++end;
    while (end < text.size() && isContinuation(text[end])) ++end;
    ++n;
  }
  std::string snippet = start > 0 ? "..." : "";
  std::size_t caret = CodePointCount(snippet) + CodePointCount(text.substr(start, position - start));
  for (char c : text.substr(start, end - start)) {
    snippet += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  if (end < text.size()) snippet += "...";

  std::string message = "syntax error at column " + std::to_string(column) + ": " + detail + "\n  " + snippet + "\n  " +
                        std::string(caret, ' ') + "^";
  throw EngineError{JmesError{JmesError::Kind::Syntax, std::move(message), position}};
}

}  // namespace vexa::platform::jmespath::detail
