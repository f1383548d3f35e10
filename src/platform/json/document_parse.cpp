#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json/document.h"
#include "platform/json/document_builder.h"
#include "platform/json/json.h"
#include "platform/json/name_hash.h"
#include "platform/json/parse_checks.h"
#include "platform/os/pages.h"
#include "platform/text/text.h"

namespace vexa::platform::json {

// ---- DocumentBuilder ----

std::string_view DocumentBuilder::Keep(std::string_view text) {
  if (text.empty() || text.size() > kSharedSize) return arena_.CopyString(text);
  std::string_view& slot = texts_[detail::TextHash(text) % kTextsSize];
  if (slot != text) slot = arena_.CopyString(text);
  return slot;
}

void DocumentBuilder::StartObject() {
  frames_.push_back({true, members_.size()});
}

void DocumentBuilder::Key(std::string_view key) {
  // Names repeat: most are found in the cache, by their length and three of their bytes.
  NameId& cached = cache_[detail::NameSlot(key, kCacheSize)];
  if (NameText(cached) != key) {
    const std::optional<NameId> id = InternName(key, kParsedNameLimit);
    if (!id) {
      full_ = true;
      members_.emplace_back();
      return;
    }
    cached = *id;
  }
  members_.emplace_back(cached, Value());
}

void DocumentBuilder::EndObject() {
  const std::size_t start = frames_.back().start;
  frames_.pop_back();
  const auto pending = std::span<const Member>(members_).subspan(start);
  const Value object = arena_.CopyObject(pending);
  members_.resize(start);
  Add(object);
}

void DocumentBuilder::StartArray() {
  frames_.push_back({false, values_.size()});
}

void DocumentBuilder::EndArray() {
  const std::size_t start = frames_.back().start;
  frames_.pop_back();
  const Value array = arena_.CopyArray(std::span<const Value>(values_).subspan(start));
  values_.resize(start);
  Add(array);
}

void DocumentBuilder::EndObjectLike(const Value& original) {
  const std::size_t start = frames_.back().start;
  const auto pending = std::span<Member>(members_).subspan(start);
  const std::size_t kept = SortMembers(pending);
  const auto sorted = pending.first(kept);
  const auto originals = original.Members();
  bool same = original.IsObject() && kept == originals.size();
  for (std::size_t i = 0; same && i < kept; ++i) {
    same = sorted[i].name() == originals[i].name() && sorted[i].value().Identical(originals[i].value());
  }
  frames_.pop_back();
  const Value object = same ? original : arena_.CopyObject(sorted);
  members_.resize(start);
  Add(object);
}

void DocumentBuilder::EndArrayLike(const Value& original) {
  const std::size_t start = frames_.back().start;
  const auto pending = std::span<const Value>(values_).subspan(start);
  const auto originals = original.Elements();
  bool same = original.IsArray() && pending.size() == originals.size();
  for (std::size_t i = 0; same && i < pending.size(); ++i) same = pending[i].Identical(originals[i]);
  frames_.pop_back();
  const Value array = same ? original : arena_.CopyArray(pending);
  values_.resize(start);
  Add(array);
}

namespace {

// Feeds the events of the reference parser into a DocumentBuilder. Its strings are temporary,
// so they are copied (names into the table of names).
class SaxBuilder {
 public:
  explicit SaxBuilder(DocumentBuilder& builder) : builder_(builder) {}

  bool null() { return add(Value::Null()); }
  bool boolean(bool b) { return add(Value::Bool(b)); }
  bool number_integer(std::int64_t i) { return add(Value::Int(i)); }
  bool number_unsigned(std::uint64_t u) { return add(Value::Uint(u)); }
  bool number_float(double d, const std::string&) { return add(Value::Double(d)); }
  bool string(std::string& s) { return add(Value::String(builder_.Keep(s))); }
  bool binary(nlohmann::json::binary_t&) { return false; }  // never produced by a text parse
  bool start_object(std::size_t) {
    builder_.StartObject();
    return true;
  }
  bool key(std::string& k) {
    builder_.Key(k);
    return true;
  }
  bool end_object() {
    builder_.EndObject();
    return true;
  }
  bool start_array(std::size_t) {
    builder_.StartArray();
    return true;
  }
  bool end_array() {
    builder_.EndArray();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = CleanParseMessage(e.what());
    return false;
  }

  const std::optional<std::string>& error() const { return error_; }

 private:
  bool add(Value v) {
    builder_.Add(v);
    return true;
  }

  DocumentBuilder& builder_;
  std::optional<std::string> error_;
};

}  // namespace

// The reference parse: exact in every case the answer can hold, including the error texts.
Result<Value> ParseWithReference(std::string_view text, Arena& arena) {
  if (auto error = PrecheckError(text)) return Fail(std::move(*error));
  DocumentBuilder builder(arena);
  SaxBuilder sax(builder);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax);
  } catch (const nlohmann::json::exception& e) {
    return Fail(CleanParseMessage(e.what()));
  }
  if (!ok) return Fail(sax.error().value_or("syntax error"));
  if (builder.Full()) return Fail(TooManyNames());
  return builder.root();
}

namespace {

// What a byte inside a string asks of the scanner.
enum ByteClass : std::uint8_t { kPlain, kQuote, kEscape, kControl, kLead2, kLead3, kLead4, kStray };

constexpr std::array<std::uint8_t, 256> kStringBytes = [] {
  std::array<std::uint8_t, 256> classes{};
  for (unsigned b = 0; b < 256; ++b) {
    if (b < 0x20) {
      classes[b] = kControl;
    } else if (b == '"') {
      classes[b] = kQuote;
    } else if (b == '\\') {
      classes[b] = kEscape;
    } else if (b < 0x80) {
      classes[b] = kPlain;
    } else if (b >= 0xC2 && b <= 0xDF) {
      classes[b] = kLead2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      classes[b] = kLead3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      classes[b] = kLead4;
    } else {
      classes[b] = kStray;  // a continuation byte without its lead, or a lead no code point has
    }
  }
  return classes;
}();

// Eight bytes of a text as one word, read in memory order: each byte's high bit in `kHighs` is set
// in the result of hasZeroByte where that byte is zero. A byte after a zero may be marked too
// (the borrow of the subtraction runs on into it), but never one before the first zero, so on a
// little-endian machine the lowest mark is the first byte sought.
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;
constexpr std::uint64_t hasZeroByte(std::uint64_t v) {
  return (v - kOnes) & ~v & kHighs;
}
constexpr std::uint64_t hasQuoteOrBackslash(std::uint64_t v) {
  return hasZeroByte(v ^ (kOnes * '"')) | hasZeroByte(v ^ (kOnes * '\\'));
}
constexpr bool kMarksInOrder = std::endian::native == std::endian::little;
// The first marked byte of a word with marks (kMarksInOrder only).
constexpr std::ptrdiff_t firstMarked(std::uint64_t marks) {
  return std::countr_zero(marks) / 8;
}

// The first byte at or after `p` (before `end`) that is not plain inside a string: a quote, a
// backslash, a control character or a byte outside ASCII. Eight bytes at a time while none of
// them is one, since the texts of an answer are mostly long runs of plain bytes.
const char* skipPlain(const char* p, const char* end) {
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t special =
        (word & kHighs) | ((word - kOnes * 0x20) & ~word & kHighs) | hasQuoteOrBackslash(word);
    if (special != 0) {
      if constexpr (kMarksInOrder) return p + firstMarked(special);
      break;
    }
    p += 8;
  }
  while (p < end && kStringBytes[static_cast<unsigned char>(*p)] == kPlain) ++p;
  return p;
}

// The first quote or backslash at or after `p` (before `end`), eight bytes at a time: all a
// string of a text that was checked already needs to be found.
const char* skipToQuoteOrEscape(const char* p, const char* end) {
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (const std::uint64_t marks = hasQuoteOrBackslash(word); marks != 0) {
      if constexpr (kMarksInOrder) return p + firstMarked(marks);
      break;
    }
    p += 8;
  }
  while (p < end && *p != '"' && *p != '\\') ++p;
  return p;
}

bool isSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Takes the parse events of a text only to check it: whether the fast parser accepts it.
struct CheckingBuilder {
  void Add(Value) {}
  void StartObject() {}
  void Key(std::string_view) {}
  void EndObject() {}
  void StartArray() {}
  void EndArray() {}
  std::string_view Keep(std::string_view text) { return text; }
};

// One pass over the text straight into the builder, without recursion. Strings are copied out of
// the text (Builder::Keep), decoded when they have escapes, so that nothing of the document
// points into the text.
//
// It gives up (returns false) on anything it does not take exactly as the reference parser
// would: any syntax error, a number a double cannot hold, a lone surrogate, nesting beyond the
// limit, a byte order mark. The reference parser then reads the text, so this one only has to be
// right about what it accepts; every error text comes from the reference.
//
// With `release`, the pages of the text behind the parser are given back to the system as it
// goes: the text is of no use afterwards, and must have been checked before.
template <class Builder>
class TextParser {
 public:
  // `release`: the text was checked by a pass of its own already, and the pages behind the
  // parser go back to the system.
  TextParser(std::string_view text, Builder& builder, bool release = false)
      : p_(text.data()), end_(text.data() + text.size()), released_(release ? p_ : nullptr), builder_(builder) {}

  bool Run() {
    skipSpace();
    for (;;) {
      if (p_ == end_) return false;
      switch (*p_) {
        case '{':
        case '[': {
          const bool object = *p_ == '{';
          if (open_.size() >= kMaxDepth) return false;
          ++p_;
          skipSpace();
          if (object) {
            builder_.StartObject();
          } else {
            builder_.StartArray();
          }
          if (p_ < end_ && *p_ == (object ? '}' : ']')) {
            ++p_;
            end(object);
            break;
          }
          open_.push_back(object);
          if (object && !name()) return false;
          continue;
        }
        case '"': {
          std::string_view text;
          if (!string(text)) return false;
          builder_.Add(Value::String(builder_.Keep(text)));
          break;
        }
        case 't':
          if (!word("true")) return false;
          builder_.Add(Value::Bool(true));
          break;
        case 'f':
          if (!word("false")) return false;
          builder_.Add(Value::Bool(false));
          break;
        case 'n':
          if (!word("null")) return false;
          builder_.Add(Value::Null());
          break;
        default:
          if (!number()) return false;
          break;
      }
      // A value is complete: close what ends here, then expect the next element or member.
      if (released_ != nullptr && p_ - released_ >= kReleaseStep) {
        os::ReleasePages(const_cast<char*>(released_), static_cast<std::size_t>(p_ - released_));
        released_ = p_;
      }
      for (;;) {
        skipSpace();
        if (open_.empty()) return p_ == end_;
        if (p_ == end_) return false;
        const char c = *p_++;
        const bool object = open_.back();
        if (c == ',') {
          skipSpace();
          if (object && !name()) return false;
          break;
        }
        if (c != (object ? '}' : ']')) return false;
        open_.pop_back();
        end(object);
      }
    }
  }

 private:
  void end(bool object) {
    if (object) {
      builder_.EndObject();
    } else {
      builder_.EndArray();
    }
  }

  void skipSpace() {
    while (p_ < end_ && isSpace(*p_)) ++p_;
  }

  bool word(std::string_view w) {
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  // A member's name and its colon, leaving the position at its value.
  bool name() {
    if (p_ == end_ || *p_ != '"') return false;
    std::string_view key;
    if (!string(key)) return false;
    builder_.Key(key);
    skipSpace();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    skipSpace();
    return true;
  }

  // Checks one multi-byte UTF-8 sequence at the position (its lead byte is of class `lead`) and
  // steps over it: no overlong forms, no surrogates, nothing above U+10FFFF.
  bool sequence(std::uint8_t lead) {
    const auto* s = reinterpret_cast<const unsigned char*>(p_);
    const std::size_t n = lead == kLead2 ? 2 : lead == kLead3 ? 3 : 4;
    if (static_cast<std::size_t>(end_ - p_) < n) return false;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (s[0] == 0xE0) low = 0xA0;
    if (s[0] == 0xED) high = 0x9F;
    if (s[0] == 0xF0) low = 0x90;
    if (s[0] == 0xF4) high = 0x8F;
    if (s[1] < low || s[1] > high) return false;
    for (std::size_t i = 2; i < n; ++i) {
      if (s[i] < 0x80 || s[i] > 0xBF) return false;
    }
    p_ += n;
    return true;
  }

  // A string at the position (on its opening quote): a view of the text, or of the decoded
  // escapes, valid until the next string is read.
  bool string(std::string_view& out) {
    const char* start = ++p_;
    if (released_ != nullptr) {
      // The text was checked before this pass: its strings are well formed, and only their end
      // and their escapes are to be found.
      p_ = skipToQuoteOrEscape(p_, end_);
      if (p_ == end_) return false;
      if (*p_ == '\\') return escapedString(start, out);
      out = std::string_view(start, static_cast<std::size_t>(p_ - start));
      ++p_;
      return true;
    }
    for (;;) {
      p_ = skipPlain(p_, end_);
      if (p_ == end_) return false;
      const std::uint8_t c = kStringBytes[static_cast<unsigned char>(*p_)];
      switch (c) {
        case kQuote:
          out = std::string_view(start, static_cast<std::size_t>(p_ - start));
          ++p_;
          return true;
        case kEscape:
          return escapedString(start, out);
        case kLead2:
        case kLead3:
        case kLead4:
          if (!sequence(c)) return false;
          continue;
        default:
          return false;
      }
    }
  }

  // The rest of a string that has escapes, decoded into scratch_; `start` is its first byte.
  bool escapedString(const char* start, std::string_view& out) {
    scratch_.assign(start, p_);
    for (;;) {
      const char* run = p_;
      p_ = skipPlain(p_, end_);
      scratch_.append(run, p_);
      if (p_ == end_) return false;
      const std::uint8_t c = kStringBytes[static_cast<unsigned char>(*p_)];
      switch (c) {
        case kQuote:
          ++p_;
          out = scratch_;
          return true;
        case kEscape:
          if (!escape()) return false;
          continue;
        case kLead2:
        case kLead3:
        case kLead4:
          run = p_;
          if (!sequence(c)) return false;
          scratch_.append(run, p_);
          continue;
        default:
          return false;
      }
    }
  }

  // Four hex digits at the position.
  bool hex4(std::uint32_t& value) {
    if (end_ - p_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = text::HexDigitValue(p_[i]);
      if (d < 0) return false;
      value = value * 16 + static_cast<std::uint32_t>(d);
    }
    p_ += 4;
    return true;
  }

  // One escape at the position (on its backslash), appended decoded.
  bool escape() {
    ++p_;
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        scratch_.push_back(c);
        return true;
      case 'b':
        scratch_.push_back('\b');
        return true;
      case 'f':
        scratch_.push_back('\f');
        return true;
      case 'n':
        scratch_.push_back('\n');
        return true;
      case 'r':
        scratch_.push_back('\r');
        return true;
      case 't':
        scratch_.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    std::uint32_t cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      std::uint32_t low = 0;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    text::AppendUtf8(scratch_, cp);
    return true;
  }

  // A number at the position. Integers are kept as the reference keeps them: unsigned when not
  // negative, signed when negative, as a double once they do not fit 64 bits.
  bool number() {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !isDigit(*p_)) return false;
    std::uint64_t magnitude = 0;
    bool fits = true;
    if (*p_ == '0') {
      ++p_;
    } else {
      for (; p_ < end_ && isDigit(*p_); ++p_) {
        const auto digit = static_cast<std::uint64_t>(*p_ - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) fits = false;
        magnitude = magnitude * 10 + digit;
      }
    }
    bool integral = true;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
      integral = false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
      integral = false;
    }
    if (integral && fits) {
      constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;  // of the lowest int64
      if (!negative) {
        builder_.Add(Value::Uint(magnitude));
        return true;
      }
      if (magnitude <= kMinMagnitude) {
        builder_.Add(Value::Int(magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                                           : -static_cast<std::int64_t>(magnitude)));
        return true;
      }
    }
    // Correctly rounded, as the reference's conversion; out of range (either way) is left to it.
    double d = 0;
    const auto [end, error] = std::from_chars(start, p_, d);
    if (error != std::errc() || end != p_) return false;
    builder_.Add(Value::Double(d));
    return true;
  }

  // One or more digits at the position.
  bool digits() {
    if (p_ == end_ || !isDigit(*p_)) return false;
    while (p_ < end_ && isDigit(*p_)) ++p_;
    return true;
  }

  static constexpr std::ptrdiff_t kReleaseStep = std::ptrdiff_t{1} << 20;

  const char* p_;
  const char* end_;
  const char* released_;  // the text before it is given back; nullptr: the text is kept
  Builder& builder_;
  std::vector<bool> open_;  // the containers open at the position: true for an object
  std::string scratch_;     // a string being decoded
};

}  // namespace

std::string TooManyNames() {
  return "the document has more distinct member names than the " + std::to_string(kParsedNameLimit) +
         " that can be kept";
}

Result<Document> ParseDocument(std::string text) {
  return ParseDocumentFrom(text);
}

Result<Document> ParseDocumentFrom(std::string& text) {
  // A large text is checked first, and given back to the system behind the parser while the
  // document is built: the two are then never held whole together. A smaller one is parsed
  // once, and stays as it was when the fast parser gives up on it.
  constexpr std::size_t kLarge = std::size_t{1} << 20;
  const bool large = text.size() >= kLarge;
  CheckingBuilder checking;
  if (!large || TextParser<CheckingBuilder>(text, checking).Run()) {
    Document document;
    DocumentBuilder builder(document.arena());
    const bool parsed = TextParser<DocumentBuilder>(text, builder, large).Run();
    if (parsed && builder.Full()) {
      if (large) text.clear();  // partly given back already
      return Fail(TooManyNames());
    }
    if (parsed) {
      document.SetRoot(builder.root());
      std::string().swap(text);
      return document;
    }
    if (large) {
      text.clear();  // cannot happen: the text was checked
      return Fail("syntax error");
    }
  }
  // Whatever the fast parser refused goes to the reference parser, which gives the exact error
  // text, or reads what the fast one leaves to it.
  Document document;
  auto root = ParseWithReference(text, document.arena());
  if (!root) return std::unexpected(std::move(root.error()));
  document.SetRoot(*root);
  std::string().swap(text);
  return document;
}

}  // namespace vexa::platform::json
