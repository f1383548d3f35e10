// Small text helpers shared by every layer: ASCII case, white space, joining, UTF-8 validity and
// encoding, hex digits and Base64. Case and white space follow the "C" locale on purpose: protocol
// words, header names, flag values and locale tags are ASCII, and the user's locale must not
// change how they compare.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform::text {

// "A".."Z" to "a".."z"; every other byte, UTF-8 included, unchanged.
std::string ToLower(std::string_view text);
// Equal when the ASCII letters are compared without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Blank, tab, line feed, vertical tab, form feed and carriage return.
bool IsSpace(char c);
// Without the leading and trailing white space.
std::string_view TrimSpace(std::string_view text);
std::string_view TrimRight(std::string_view text);

std::string Join(const std::vector<std::string>& items, std::string_view separator);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Appends the code point (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, char32_t code);

// "a".."z" and "A".."Z".
inline bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// "0".."9".
inline bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
// The characters that a URL never has to escape (RFC 3986 "unreserved"): letters, digits, "-._~".
inline bool IsUrlUnreserved(char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// The value of a hex digit ("0".."9", "a".."f", "A".."F"), or -1.
int HexDigitValue(char c);

// Standard Base64 with "=" padding.
std::string Base64Encode(std::string_view bytes);

enum class Base64Alphabet {
  kStandard,  // "+" and "/"
  kUrl,       // "-" and "_"
  kEither,    // both pairs, as senders mix them up
};
// The bytes of a Base64 text; "=" padding at the end is optional. nullopt for a character
// outside the alphabet, "=" inside the text, or a length that cannot encode whole bytes.
std::optional<std::string> Base64Decode(std::string_view text, Base64Alphabet alphabet);

// Every form in which a server may echo a secret it was sent: the literal; percent-encoded by the
// form rule (a blank as "+" or "%20") and by the path rule (sub-delimiters, ":", "@" and "/"
// kept), hex digits in either case; JSON-escaped ("/" as "\/" or not, "<", ">", "&" as \u
// escapes or not); Base64 in the standard and the URL alphabet, with and without padding.
// Longest first, without repeats, so that a form is replaced before a part of it.
std::vector<std::string> EchoForms(std::string_view secret);

}  // namespace vexa::platform::text
