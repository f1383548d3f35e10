/*
 * Decides which header names and values may go on the wire, and brings names into one spelling.
 * Both rest on the same set of token characters, so a name that fails validation for a bad
 * character is also one that is never respelled.
 */
#include "platform/http/transport.h"

namespace vexa::platform::http {
namespace {

bool isTokenChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

}  // namespace

// "content-TYPE" becomes "Content-Type". A name with a character outside the token set comes back
// unchanged.
std::string CanonicalHeaderKey(std::string_view name) {
  for (const char c : name) {
    if (!isTokenChar(static_cast<unsigned char>(c))) return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Tested after the conversion, so the letter following a hyphen starts a new word.
    upper = c == '-';
  }
  return out;
}

Result<void> ValidateHeaderField(const std::string& name, const std::string& value) {
  if (name.empty()) return Fail("invalid header field name \"\"");
  for (const char c : name) {
    // The name is not repeated when it holds control characters: it might carry anything.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return Fail("invalid header field name");
    if (!isTokenChar(static_cast<unsigned char>(c))) {
      return Fail("invalid header field name \"" + name + "\"");
    }
  }
  // The length of 3 is given because the view would otherwise end at the NUL, and a NUL in the
  // value would go unnoticed.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    return Fail("invalid header field value for \"" + name + "\"");
  }
  return {};
}

}  // namespace vexa::platform::http
