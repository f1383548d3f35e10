// Which plain texts a YAML 1.1 or a YAML 1.2 reader takes for something other than a string,
// or refuses to load.
//
// The forms are the union of both versions' types (int, float, timestamp, bool, null, merge,
// value): a text that either version reads otherwise counts, so that once it is quoted every
// common reader reads the string back.
// Each is matched by hand: the forms are small, and a regular expression engine would cost
// start-up time and run slower on every string written.
#include <algorithm>
#include <string_view>

#include "platform/yaml/yaml.h"

namespace vexa::platform::yaml {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A cursor over the text; every matcher below consumes from the front.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  std::string_view Rest() const { return text_.substr(at_); }

  bool Take(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++at_;
    return true;
  }
  bool TakeOneOf(std::string_view set) {
    if (AtEnd() || set.find(Peek()) == std::string_view::npos) return false;
    ++at_;
    return true;
  }
  template <class Pred>
  std::size_t TakeWhile(Pred pred) {
    const std::size_t start = at_;
    while (!AtEnd() && pred(text_[at_])) ++at_;
    return at_ - start;
  }
  // Between `least` and `most` digits.
  bool TakeDigits(std::size_t least, std::size_t most) {
    const std::size_t start = at_;
    while (!AtEnd() && at_ - start < most && isDigit(text_[at_])) ++at_;
    return at_ - start >= least;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool isDigitOrUnderscore(char c) {
  return isDigit(c) || c == '_';
}

std::string_view withoutSign(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  return text;
}

bool allOf(std::string_view text, std::string_view set) {
  return text.find_first_not_of(set) == std::string_view::npos;
}

// One or more ":" followed by a base-60 digit ([0-5]?[0-9]).
bool takeSexagesimalParts(Cursor& cursor) {
  std::size_t parts = 0;
  while (cursor.Take(':')) {
    const std::string_view rest = cursor.Rest();
    const std::size_t digits = cursor.TakeWhile(isDigit);
    if (digits == 0 || digits > 2 || (digits == 2 && rest[0] > '5')) return false;
    ++parts;
  }
  return parts > 0;
}

// [eE][-+]?[0-9]+, if present; false when it starts but is incomplete.
bool takeExponent(Cursor& cursor) {
  if (!cursor.TakeOneOf("eE")) return true;
  cursor.TakeOneOf("-+");
  return cursor.TakeWhile(isDigit) > 0;
}

// Binary 0b…, octal 0… and (YAML 1.2) 0o…, decimal, hexadecimal 0x… and base 60 (1:20), each
// with an optional sign and "_" between digits. After a sign, YAML 1.2 also takes "_" first
// ("+_5"), and fails to load "+_" alone: either way it must not stand plain.
bool isInt(std::string_view text) {
  const std::string_view digits = withoutSign(text);
  if (digits.empty()) return false;
  if (digits.starts_with("0b") && digits.size() > 2) return allOf(digits.substr(2), "01_");
  if (digits.starts_with("0o") && digits.size() > 2) return allOf(digits.substr(2), "01234567_");
  if (digits.starts_with("0x") && digits.size() > 2) return allOf(digits.substr(2), "0123456789abcdefABCDEF_");
  if (digits == "0") return true;
  if (digits[0] == '0') return allOf(digits.substr(1), "01234567_");
  if (digits[0] == '_') return allOf(digits, "0123456789_");  // only after a sign: "_" alone is no number
  if (digits[0] < '1' || digits[0] > '9') return false;
  Cursor cursor(digits.substr(1));
  cursor.TakeWhile(isDigitOrUnderscore);
  if (cursor.AtEnd()) return true;
  return takeSexagesimalParts(cursor) && cursor.AtEnd();
}

// 1.5, 1., .5, 1e5, 1.5e-3, 1_000.0, base 60 with a fraction (1:20.5), .inf, -.Inf and .nan.
// YAML 1.2 also takes "_" right after a leading point (._5), and fails to load "._".
bool isFloat(std::string_view text) {
  if (text == ".nan" || text == ".NaN" || text == ".NAN") return true;
  const std::string_view body = withoutSign(text);
  if (body == ".inf" || body == ".Inf" || body == ".INF") return true;
  if (body.empty()) return false;
  if (body[0] == '.') {
    Cursor cursor(body.substr(1));
    if (!isDigitOrUnderscore(cursor.Peek())) return false;
    cursor.TakeWhile(isDigitOrUnderscore);
    return takeExponent(cursor) && cursor.AtEnd();
  }
  if (!isDigit(body[0])) return false;
  Cursor cursor(body.substr(1));
  cursor.TakeWhile(isDigitOrUnderscore);
  if (cursor.Peek() == ':') {
    if (!takeSexagesimalParts(cursor) || !cursor.Take('.')) return false;
    cursor.TakeWhile(isDigitOrUnderscore);
    return cursor.AtEnd();
  }
  if (cursor.Take('.')) cursor.TakeWhile(isDigitOrUnderscore);
  return takeExponent(cursor) && cursor.AtEnd();
}

// 2001-12-14, optionally followed by a time (T or blanks, 21:59:43, a fraction) and a zone
// (blanks, then Z or ±hh[:mm]).
bool isTimestamp(std::string_view text) {
  Cursor cursor(text);
  if (!cursor.TakeDigits(4, 4) || !cursor.Take('-') || !cursor.TakeDigits(1, 2) || !cursor.Take('-') ||
      !cursor.TakeDigits(1, 2)) {
    return false;
  }
  if (cursor.AtEnd()) return true;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  if (!cursor.TakeOneOf("Tt") && cursor.TakeWhile(isBlank) == 0) return false;
  if (!cursor.TakeDigits(1, 2) || !cursor.Take(':') || !cursor.TakeDigits(2, 2) || !cursor.Take(':') ||
      !cursor.TakeDigits(2, 2)) {
    return false;
  }
  if (cursor.Take('.')) cursor.TakeWhile(isDigit);
  if (cursor.AtEnd()) return true;
  cursor.TakeWhile(isBlank);
  if (cursor.Take('Z')) return cursor.AtEnd();
  if (!cursor.TakeOneOf("-+") || !cursor.TakeDigits(1, 2)) return false;
  if (cursor.AtEnd()) return true;
  return cursor.Take(':') && cursor.TakeDigits(2, 2) && cursor.AtEnd();
}

}  // namespace

bool ResolvesToNonString(std::string_view text) {
  if (text.empty()) return true;
  // Most strings are ruled out by their first character.
  switch (text[0]) {
    case '~':
    case '<':
    case '=':
      return text == "~" || text == "<<" || text == "=";  // "=" is the value key: no reader builds it
    case 'n':
    case 'N':
    case 'y':
    case 'Y':
    case 't':
    case 'T':
    case 'f':
    case 'F':
    case 'o':
    case 'O': {
      static constexpr std::string_view kWords[] = {"y",  "Y",    "yes",  "Yes",  "YES",   "n",     "N",     "no", "No",
                                                    "NO", "true", "True", "TRUE", "false", "False", "FALSE", "on", "On",
                                                    "ON", "off",  "Off",  "OFF",  "null",  "Null",  "NULL"};
      return std::find(std::begin(kWords), std::end(kWords), text) != std::end(kWords);
    }
    case '+':
    case '-':
    case '.':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      break;
    default:
      return false;
  }
  if (text.size() > 64) return false;  // no number or date is that long
  // Digits alone always read as a number; a byte that no number or date form uses never does.
  if (std::all_of(text.begin(), text.end(), isDigit)) return true;
  static constexpr std::string_view kUsed = "0123456789+-._:eExXbBoOaAcCdDfFiInNtTZ \t";
  if (text.find_first_not_of(kUsed) != std::string_view::npos) return false;
  return isInt(text) || isFloat(text) || isTimestamp(text);
}

}  // namespace vexa::platform::yaml
