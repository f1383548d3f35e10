/*
 * Compares, trims, joins, validates and encodes text byte by byte, without consulting the locale.
 * The Base64, percent and JSON encoders each stand alone, and EchoForms runs one secret through
 * all of them to collect the spellings it may come back in. The functions share no state beyond
 * constant tables, so they can be called in any order. The trimming functions return views into
 * the caller's text, which must outlive them, while the encoders return new strings.
 */
#include "platform/text/text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vexa::platform::text {

namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c, Base64Alphabet alphabet) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  // Each flag excludes only the opposite alphabet, so kEither sets both and accepts "+" and "-"
  // alike as 62, "/" and "_" as 63.
  const bool standard = alphabet != Base64Alphabet::kUrl;
  const bool url = alphabet != Base64Alphabet::kStandard;
  if ((c == '+' && standard) || (c == '-' && url)) return 62;
  if ((c == '/' && standard) || (c == '_' && url)) return 63;
  return -1;
}

bool isUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

enum class PercentRule { kFormPlus, kFormPercent, kPath };

std::string percentEncoded(std::string_view text, PercentRule rule, bool upperHex) {
  const char* hex = upperHex ? "0123456789ABCDEF" : "0123456789abcdef";
  constexpr std::string_view kPathKept = "!$&'()*+,;=:@/";
  std::string out;
  for (const char c : text) {
    // The hex digits are looked up by this unsigned value; a plain char may be negative for bytes
    // from 0x80 up, and the shifted value would then index before the table.
    const auto byte = static_cast<unsigned char>(c);
    // The path rule never reaches the "+" branch below, so a blank in a path becomes "%20", and a
    // literal "+" stays as it is.
    if (isUnreserved(c) || (rule == PercentRule::kPath && kPathKept.find(c) != std::string_view::npos)) {
      out += c;
    } else if (c == ' ' && rule == PercentRule::kFormPlus) {
      out += '+';
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

std::string jsonEscaped(std::string_view text, bool slash, bool html) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '/' && slash) {
      out += "\\/";
    } else if (byte < 0x20 || (html && (c == '<' || c == '>' || c == '&'))) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The overload with both end iterators also compares the lengths, so a text never equals its own
  // prefix and b is not read past its end.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool IsSpace(char c) {
  // The range from tab (9) to carriage return (13) takes in line feed, vertical tab and form feed,
  // which lie between them.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return TrimRight(text);
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // U+00E9 goes this way: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t length;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      cp = c & 0x07;
    } else {
      return false;  // a continuation byte first, an overlong two-byte lead, or beyond U+10FFFF
    }
    // A sequence cut off by the end of the text fails here, before the loop below reads its
    // continuation bytes.
    if (static_cast<std::size_t>(end - p) < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 AF decodes to 0x2F, which fits in one
    // byte, and ED A0 80 to the surrogate U+D800.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    p += length;
  }
  return true;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of three bytes: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  std::size_t i = 0;
  // Written as i + 2 because size() - 2 is unsigned and would wrap to a huge value for texts of
  // fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    // Missing bytes count as zero bits, and "=" stands for the characters they would fill: "M"
    // (0x4D) splits into 19 and 16 and becomes "TQ==".
    unsigned v = byte(i) << 16;
    if (rest == 2) v |= byte(i + 1) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text, Base64Alphabet alphabet) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const int v = base64Value(c, alphabet);
    if (v < 0) return std::nullopt;
    // Old bits fall off the top of the unsigned buffer without harm, since at most the lowest 12
    // are still needed.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  // Two or three leftover characters leave 4 or 2 bits here; these carry no whole byte and are
  // dropped without being looked at.
  if (bits >= 6) return std::nullopt;  // one character left over cannot encode a byte
  return out;
}

std::vector<std::string> EchoForms(std::string_view secret) {
  std::vector<std::string> forms{std::string(secret)};
  for (const auto rule : {PercentRule::kFormPlus, PercentRule::kFormPercent, PercentRule::kPath}) {
    for (const bool upper : {true, false}) forms.push_back(percentEncoded(secret, rule, upper));
  }
  for (const bool slash : {false, true}) {
    for (const bool html : {false, true}) forms.push_back(jsonEscaped(secret, slash, html));
  }
  std::string base64 = Base64Encode(secret);
  forms.push_back(base64);
  while (!base64.empty() && base64.back() == '=') base64.pop_back();
  forms.push_back(base64);
  for (char& c : base64) c = c == '+' ? '-' : (c == '/' ? '_' : c);
  forms.push_back(base64);
  // Stable, so forms of equal length keep the order in which they were added above, and the result
  // is the same on every run.
  std::stable_sort(forms.begin(), forms.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::vector<std::string> unique;
  for (std::string& form : forms) {
    // Many secrets need no escaping, and their forms coincide: for "abc" only "YWJj" and "abc"
    // remain.
    if (std::find(unique.begin(), unique.end(), form) == unique.end()) unique.push_back(std::move(form));
  }
  return unique;
}

}  // namespace vexa::platform::text
