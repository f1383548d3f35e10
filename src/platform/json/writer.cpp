/*
 * Turns nlohmann::json values, and single strings and numbers, into JSON text. The functions for
 * whole values lead to writeValue, which walks the value recursively and reports it to a
 * TextWriter as begin, key, value and end calls; layout is left to the TextWriter. AppendQuoted
 * and AppendDouble need no such walk and keep no state between calls. The reference functions go
 * through the library's own dump instead, so their number text can differ from AppendDouble's: 1.0
 * against 1.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/json/document.h"
#include "platform/json/json.h"
#include "platform/text/text.h"

namespace vexa::platform::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  out += kHex[(code >> 12) & 0xF];
  out += kHex[(code >> 8) & 0xF];
  out += kHex[(code >> 4) & 0xF];
  out += kHex[code & 0xF];
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid (overlong
// forms, surrogates and values above U+10FFFF are invalid).
std::size_t validSequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(s[at]); };
  // Checks the bound before reading, so a sequence cut off by the end of the text counts as
  // invalid instead of being read past it.
  const auto cont = [&](std::size_t at, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return at < s.size() && byte(at) >= lo && byte(at) <= hi;
  };
  const unsigned c = byte(i);
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // The second byte's range depends on the lead byte: after E0 a value below A0 would be
    // overlong, after ED one above 9F would be a surrogate.
    const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = c == 0xED ? 0x9F : 0xBF;
    return cont(i + 1, lo, hi) && cont(i + 2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
    // U+10FFFF.
    const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
    const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

using PlainBytes = std::array<bool, 256>;

// Bytes written as they are: printable ASCII except the quote, the backslash and < > &.
constexpr PlainBytes kPlain = [] {
  PlainBytes plain{};
  for (unsigned c = 0x20; c < 0x80; ++c) plain[c] = true;
  for (const unsigned char c : {'"', '\\', '<', '>', '&'}) plain[c] = false;
  return plain;
}();

// Bytes written as they are with minimal escapes: all but the quote, the backslash and controls.
constexpr PlainBytes kPlainMinimal = [] {
  PlainBytes plain{};
  for (unsigned c = 0x20; c < 0x100; ++c) plain[c] = true;
  for (const unsigned char c : {'"', '\\'}) plain[c] = false;
  return plain;
}();

template <class Int>
void appendInteger(std::string& out, Int value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view text, Escapes escapes) {
  // With minimal escapes every byte from 0x80 is plain, so the UTF-8 checks below never run.
  const PlainBytes& plain = escapes == Escapes::kOutput ? kPlain : kPlainMinimal;
  out += '"';
  std::size_t run = 0;  // start of the pending run of bytes that need no escape
  std::size_t i = 0;
  // Copies the bytes from run up to, but not including, i. It has to come before an escape is
  // appended, and run must then move past the escaped bytes, or text would come out in the wrong
  // order or twice.
  const auto flush = [&] { out.append(text.data() + run, i - run); };
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (plain[c]) {
      ++i;
      continue;
    }
    if (c < 0x80) {
      flush();
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        default:
          appendUnicodeEscape(out, c);
          break;  // other controls and < > &
      }
      run = ++i;
      continue;
    }
    const std::size_t length = validSequenceLength(text, i);
    if (length == 0) {
      flush();
      out += "\\ufffd";
      // Skips a single byte and tries again at the next, so E2 82 at the end of the text yields
      // two replacements, while the A in E2 41 is kept.
      run = ++i;
      continue;
    }
    // U+2028 and U+2029 end lines in JavaScript source.
    if (length == 3 && c == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
      // U+2028 is E2 80 A8 and U+2029 is E2 80 A9; they differ in the lowest bit, which the 0xFE
      // mask above ignores.
      flush();
      appendUnicodeEscape(out, static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
      i += 3;
      run = i;
      continue;
    }
    i += length;
  }
  flush();
  out += '"';
}

void AppendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {  // also -0, which ECMAScript writes as 0
    out += '0';
    return;
  }
  char buf[64];
  // The scientific form lets digits and exponent be taken apart and laid out anew: 123.45 arrives
  // as 1.2345e+02.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  if (s.front() == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  const std::size_t ePos = s.find('e');
  // At most 17 significant digits: kept on the stack, this runs for every number written.
  char digitBuf[32];
  std::size_t digitCount = 0;
  for (char ch : s.substr(0, ePos)) {
    if (ch != '.') digitBuf[digitCount++] = ch;
  }
  const std::string_view digits(digitBuf, digitCount);
  std::string_view exp = s.substr(ePos + 1);
  const bool negativeExp = exp.front() == '-';
  // from_chars accepts no plus sign, so the sign is removed here and a minus applied afterwards; a
  // leading zero, as in 07, does not matter.
  if (exp.front() == '-' || exp.front() == '+') exp.remove_prefix(1);
  int e = 0;
  std::from_chars(exp.data(), exp.data() + exp.size(), e);
  if (negativeExp) e = -e;
  const int k = static_cast<int>(digits.size());
  // 123.45 gives the digits 12345, k = 5 and e = 2, so n = 3: three digits stand before the point.
  const int n = e + 1;  // position of the decimal point relative to the digits
  // Whole numbers of up to 21 digits: 1e20 has k = 1 and n = 21 and gets 20 zeros, while 1e21 has
  // n = 22 and falls through to the exponent form.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<std::size_t>(n));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    // Small fractions: 0.000001 has n = -5, so five zeros follow the point; 1e-7 has n = -6 and is
    // left to the exponent form.
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    appendInteger(out, std::abs(n - 1));
  }
}

namespace {

// Members in the order the value keeps them: byte order of the names for nlohmann::json (a
// std::map), insertion order for nlohmann::ordered_json. Small data: its depth is bounded by the
// parser, so the call stack may follow it.
template <class J>
void writeValue(TextWriter& writer, const J& value) {
  // get_ref throws when the type asked for is not the one stored, so a case must ask for its own;
  // it yields a reference, which spares copying strings and subtrees.
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      writer.BeginObject();
      for (const auto& [name, member] : value.template get_ref<const typename J::object_t&>()) {
        writer.Key(name);
        writeValue(writer, member);
      }
      writer.EndObject();
      return;
    case nlohmann::json::value_t::array:
      writer.BeginArray();
      for (const auto& element : value.template get_ref<const typename J::array_t&>()) writeValue(writer, element);
      writer.EndArray();
      return;
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      writer.Null();
      return;
    case nlohmann::json::value_t::boolean:
      writer.Bool(value.template get_ref<const bool&>());
      return;
    case nlohmann::json::value_t::number_integer:
      writer.Int(value.template get_ref<const std::int64_t&>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      writer.Uint(value.template get_ref<const std::uint64_t&>());
      return;
    case nlohmann::json::value_t::number_float:
      writer.Double(value.template get_ref<const double&>());
      return;
    case nlohmann::json::value_t::string:
      writer.String(value.template get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::binary: {
      // Bytes are written as one Base64 string.
      const auto& bytes = value.get_binary();
      writer.String(text::Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
      return;
    }
  }
}

}  // namespace

void Write(TextWriter& writer, const nlohmann::json& value) {
  writeValue(writer, value);
}

void Write(TextWriter& writer, const nlohmann::ordered_json& value) {
  writeValue(writer, value);
}

void AppendCompact(std::string& out, const nlohmann::json& value) {
  TextWriter writer(out, {});
  writeValue(writer, value);
}

void AppendCompact(std::string& out, const nlohmann::ordered_json& value) {
  TextWriter writer(out, {});
  writeValue(writer, value);
}

void AppendIndented(std::string& out, const nlohmann::json& value, int indent, int level) {
  TextWriter writer(out, {.indent = indent < 0 ? 0 : indent, .level = level < 0 ? 0 : level});
  writeValue(writer, value);
}

std::string WriteCompact(const nlohmann::json& value) {
  std::string out;
  AppendCompact(out, value);
  return out;
}

std::string WriteIndented(const nlohmann::json& value, int indent) {
  std::string out;
  AppendIndented(out, value, indent, 0);
  return out;
}

// The temporary is a floating-point value of the library, so dump keeps the fraction of a whole
// number: 2 gives 2.0.
void AppendReferenceDouble(std::string& out, double value) {
  out += nlohmann::json(value).dump();
}

// Goes by the stored kind, so that the integer 1 stays 1 and the double 1 becomes 1.0. A value
// that is no number gives an empty string, which is not JSON text, rather than an error.
std::string ReferenceNumberText(Value number) {
  switch (number.kind()) {
    case Kind::kInt:
      return nlohmann::json(number.AsInt()).dump();
    case Kind::kUint:
      return nlohmann::json(number.AsUint()).dump();
    case Kind::kDouble:
      return nlohmann::json(number.AsDouble()).dump();
    case Kind::kNull:
    case Kind::kBool:
    case Kind::kString:
    case Kind::kArray:
    case Kind::kObject:
      break;
  }
  return {};
}

// Agrees with writeValue: binary counts as a string because it is written as Base64 text, and
// discarded counts as null. The three number kinds merge, so the result does not tell integers
// from doubles.
JsonType TypeOf(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      return JsonType::kObject;
    case nlohmann::json::value_t::array:
      return JsonType::kArray;
    case nlohmann::json::value_t::string:
    case nlohmann::json::value_t::binary:
      return JsonType::kString;
    case nlohmann::json::value_t::boolean:
      return JsonType::kBool;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return JsonType::kNumber;
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return JsonType::kNull;
  }
  return JsonType::kNull;
}

}  // namespace vexa::platform::json
