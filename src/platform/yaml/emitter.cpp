// The YAML emitter: block style, indent 2, width 80, unicode output, plain scalars where they
// read back as the same string and quoted or literal ones elsewhere.
//
// The output is byte for byte what the event emitter of the reference C library writes for the
// same document (the format users and their scripts already depend on), so the state below
// (indentation stack, column, "after whitespace", "in indentation", open end) follows that
// emitter's rules, restricted to what a JSON value can produce: no anchors, tags or flow
// collections other than the empty [] and {}. Everything is written in one pass into a string,
// iterating over an explicit stack so that depth costs heap, not call stack.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "platform/yaml/scalar_text.h"
#include "platform/yaml/yaml.h"

namespace vexa::platform::yaml {
namespace {

using namespace text;  // the character rules are this file's vocabulary

constexpr int kBestIndent = 2;
constexpr int kBestWidth = 80;
// Keys longer than this (in bytes) are written as "? key" / ": value".
constexpr std::size_t kMaxSimpleKey = 128;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

constexpr std::string_view kInvalidText = "yaml: invalid UTF-8 or out of memory";

enum class Style { kAny, kPlain, kSingleQuoted, kDoubleQuoted, kLiteral };

// ---- the emitter ---------------------------------------------------------------------------

class Emitter {
 public:
  explicit Emitter(const ChunkSink* sink) : sink_(sink) {}

  // The whole document; false when a string is not UTF-8 or the sink refused a chunk.
  bool Document(json::Value root) {
    node(root, false);
    while (!frames_.empty()) {
      if (!step()) return false;
      if (sink_ != nullptr && out_.size() >= kChunkBytes && !flush()) return false;
    }
    if (failed_) return false;
    writeIndent();
    // A block scalar kept its trailing line breaks: the end marker says where they stop.
    if (openEnded_) {
      writeIndicator("...", true, false, false);
      writeIndent();
    }
    return sink_ == nullptr || flush();
  }

  std::string& Text() { return out_; }
  bool SinkFailed() const { return sinkFailed_; }

 private:
  // One open block sequence or mapping. Mapping members, in writing order, sit in members_
  // from `first` on.
  struct Frame {
    json::Value container;
    std::size_t first = 0;
    std::size_t next = 0;
  };

  bool flush() {
    if (!out_.empty() && !(*sink_)(out_)) {
      sinkFailed_ = true;
      return false;
    }
    out_.clear();
    return true;
  }

  // ---- output primitives, with the column and whitespace state they keep

  void put(char c) {
    out_.push_back(c);
    ++column_;
  }

  void putBreak() {
    out_.push_back('\n');
    column_ = 0;
  }

  // Copies the character at `i`; returns the index after it.
  std::size_t write(std::string_view s, std::size_t i) {
    const std::size_t width = widthOf(static_cast<unsigned char>(s[i]));
    out_.append(s.data() + i, width);
    ++column_;
    return i + width;
  }

  void writeAsciiRun(std::string_view run) {
    out_.append(run);
    column_ += static_cast<int>(run.size());
  }

  // Copies a run of characters that need no treatment, counting one column per character.
  void writeRun(std::string_view run) {
    out_.append(run);
    for (const char c : run) column_ += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }

  std::size_t writeBreak(std::string_view s, std::size_t i) {
    if (s[i] == '\n') {
      putBreak();
      return i + 1;
    }
    const std::size_t width = widthOf(static_cast<unsigned char>(s[i]));
    out_.append(s.data() + i, width);
    column_ = 0;
    return i + width;
  }

  void writeIndent() {
    const int indent = indent_ >= 0 ? indent_ : 0;
    if (!indention_ || column_ > indent || (column_ == indent && !whitespace_)) putBreak();
    if (column_ < indent) {
      out_.append(static_cast<std::size_t>(indent - column_), ' ');
      column_ = indent;
    }
    whitespace_ = true;
    indention_ = true;
  }

  void writeIndicator(std::string_view indicator, bool needWhitespace, bool isWhitespace, bool isIndention) {
    if (needWhitespace && !whitespace_) put(' ');
    out_.append(indicator);
    column_ += static_cast<int>(indicator.size());
    whitespace_ = isWhitespace;
    indention_ = indention_ && isIndention;
  }

  void increaseIndent(bool flow, bool indentless) {
    indents_.push_back(indent_);
    if (indent_ < 0) {
      indent_ = flow ? kBestIndent : 0;
    } else if (!indentless) {
      indent_ += kBestIndent;
    }
  }

  void popIndent() {
    indent_ = indents_.back();
    indents_.pop_back();
  }

  // ---- scalars

  void writePlain(std::string_view s, bool allowBreaks) {
    if (!whitespace_ && !s.empty()) put(' ');
    writeFoldable(s, allowBreaks, false);
    whitespace_ = false;
    indention_ = false;
  }

  void writeSingleQuoted(std::string_view s, bool allowBreaks) {
    writeIndicator("'", true, false, false);
    if (writeFoldable(s, allowBreaks, true)) writeIndent();
    writeIndicator("'", false, false, false);
    whitespace_ = false;
    indention_ = false;
  }

  // The text of a plain or single-quoted scalar: a lone space past the best width may fold into
  // a line break (inside quotes not the first or last character), breaks are written as breaks,
  // and inside quotes a quote is doubled. Returns whether the text ended in a break.
  bool writeFoldable(std::string_view s, bool allowBreaks, bool singleQuoted) {
    bool spaces = false;
    bool breaks = false;
    std::size_t i = 0;
    while (i < s.size()) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c == ' ') {
        const bool inner = !singleQuoted || (i != 0 && i != s.size() - 1);
        if (allowBreaks && !spaces && column_ > kBestWidth && inner && byteAt(s, i + 1) != ' ') {
          writeIndent();
          ++i;
        } else {
          i = write(s, i);
        }
        spaces = true;
      } else if (isBreakAt(s, i)) {
        if (!breaks && c == '\n') putBreak();
        i = writeBreak(s, i);
        indention_ = true;
        breaks = true;
      } else {
        if (breaks) writeIndent();
        if (singleQuoted && c == '\'') put('\'');
        if (isQuietAscii(c)) {
          std::size_t j = i + 1;
          while (j < s.size() && isQuietAscii(static_cast<unsigned char>(s[j]))) ++j;
          writeAsciiRun(s.substr(i, j - i));
          i = j;
        } else {
          i = write(s, i);
        }
        indention_ = false;
        spaces = false;
        breaks = false;
      }
    }
    return breaks;
  }

  // A backslash escape for the character at `i`; returns the index after it.
  std::size_t writeEscape(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t width = widthOf(lead);
    std::uint32_t value = width == 1 ? lead : width == 2 ? (lead & 0x1F) : width == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < width; ++k) value = (value << 6) + (static_cast<unsigned char>(s[i + k]) & 0x3F);
    put('\\');
    switch (value) {
      case 0x00:
        put('0');
        break;
      case 0x07:
        put('a');
        break;
      case 0x08:
        put('b');
        break;
      case 0x09:
        put('t');
        break;
      case 0x0A:
        put('n');
        break;
      case 0x0B:
        put('v');
        break;
      case 0x0C:
        put('f');
        break;
      case 0x0D:
        put('r');
        break;
      case 0x1B:
        put('e');
        break;
      case 0x22:
        put('"');
        break;
      case 0x5C:
        put('\\');
        break;
      case 0x85:
        put('N');
        break;
      case 0xA0:
        put('_');
        break;
      case 0x2028:
        put('L');
        break;
      case 0x2029:
        put('P');
        break;
      default: {
        int digits = 8;
        if (value <= 0xFF) {
          put('x');
          digits = 2;
        } else if (value <= 0xFFFF) {
          put('u');
          digits = 4;
        } else {
          put('U');
        }
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
          const auto digit = static_cast<int>((value >> shift) & 0x0F);
          put(static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10));
        }
      }
    }
    return i + width;
  }

  void writeDoubleQuoted(std::string_view s, bool allowBreaks) {
    writeIndicator("\"", true, false, false);
    bool spaces = false;
    std::size_t i = 0;
    while (i < s.size()) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (isQuietAscii(c)) {
        std::size_t j = i + 1;
        while (j < s.size() && isQuietAscii(static_cast<unsigned char>(s[j]))) ++j;
        writeAsciiRun(s.substr(i, j - i));
        i = j;
        spaces = false;
      } else if (!isPrintableAt(s, i) || isBomAt(s, i) || isBreakAt(s, i) || c == '"' || c == '\\') {
        i = writeEscape(s, i);
        spaces = false;
      } else if (c == ' ') {
        if (allowBreaks && !spaces && column_ > kBestWidth && i != 0 && i != s.size() - 1) {
          writeIndent();
          if (byteAt(s, i + 1) == ' ') put('\\');
          ++i;
        } else {
          i = write(s, i);
        }
        spaces = true;
      } else {
        i = write(s, i);
        spaces = false;
      }
    }
    writeIndicator("\"", false, false, false);
    whitespace_ = false;
    indention_ = false;
  }

  // "|", an indentation indicator when the text starts with a blank or break, and the chomping
  // indicator that keeps exactly the text's final line breaks.
  void writeBlockHints(std::string_view s) {
    if (byteAt(s, 0) == ' ' || isBreakAt(s, 0)) writeIndicator("2", false, false, false);
    openEnded_ = false;
    std::string_view chomp;
    if (s.empty()) {
      chomp = "-";
    } else {
      std::size_t last = s.size() - 1;
      while (last > 0 && (static_cast<unsigned char>(s[last]) & 0xC0) == 0x80) --last;
      if (!isBreakAt(s, last)) {
        chomp = "-";
      } else if (last == 0) {
        chomp = "+";
        openEnded_ = true;
      } else {
        std::size_t before = last - 1;
        while (before > 0 && (static_cast<unsigned char>(s[before]) & 0xC0) == 0x80) --before;
        if (isBreakAt(s, before)) {
          chomp = "+";
          openEnded_ = true;
        }
      }
    }
    if (!chomp.empty()) writeIndicator(chomp, false, false, false);
  }

  void writeLiteral(std::string_view s) {
    writeIndicator("|", true, false, false);
    writeBlockHints(s);
    putBreak();
    indention_ = true;
    whitespace_ = true;
    bool breaks = true;
    std::size_t i = 0;
    while (i < s.size()) {
      if (isBreakAt(s, i)) {
        i = writeBreak(s, i);
        indention_ = true;
        breaks = true;
        continue;
      }
      if (breaks) writeIndent();
      // Up to the next line break, everything is copied.
      std::size_t j = i;
      while (j < s.size() && !isBreakAt(s, j)) ++j;
      writeRun(s.substr(i, j - i));
      i = j;
      indention_ = false;
      breaks = false;
    }
  }

  void scalar(std::string_view text, const Analysis& analysis, Style requested, bool simpleKey) {
    Style style = requested == Style::kAny ? Style::kPlain : requested;
    if (simpleKey && analysis.multiline) style = Style::kDoubleQuoted;
    if (style == Style::kPlain) {
      if (!analysis.plainAllowed) style = Style::kSingleQuoted;
      if (text.empty() && simpleKey) style = Style::kSingleQuoted;
    }
    if (style == Style::kSingleQuoted && !analysis.singleQuotedAllowed) style = Style::kDoubleQuoted;
    if (style == Style::kLiteral && (!analysis.blockAllowed || simpleKey)) style = Style::kDoubleQuoted;

    increaseIndent(true, false);
    switch (style) {
      case Style::kAny:
      case Style::kPlain:
        writePlain(text, !simpleKey);
        break;
      case Style::kSingleQuoted:
        writeSingleQuoted(text, !simpleKey);
        break;
      case Style::kDoubleQuoted:
        writeDoubleQuoted(text, !simpleKey);
        break;
      case Style::kLiteral:
        writeLiteral(text);
        break;
    }
    popIndent();
  }

  static Style requestedStyle(std::string_view text, const Analysis& analysis) {
    if (ResolvesToNonString(text)) return Style::kDoubleQuoted;
    if (analysis.lineFeed) return Style::kLiteral;
    return Style::kAny;
  }

  // What a text asks of its scalar: its analysis and the style it requests.
  struct TextNeeds {
    Analysis analysis;
    Style style = Style::kAny;
  };
  // The needs of a text; nothing when it is not UTF-8. Remembered by the text's place for short
  // texts: a document keeps each member name once and a short string that repeats once, so the
  // same few texts come back thousands of times.
  struct KnownText {
    const char* data = nullptr;
    std::size_t size = 0;
    TextNeeds needs;
  };
  std::optional<TextNeeds> needsOf(std::string_view text) {
    constexpr std::size_t kKnown = 512;
    constexpr std::size_t kShortText = 64;
    const auto analyse = [&]() -> std::optional<TextNeeds> {
      const std::optional<Analysis> analysis = Analyze(text);
      if (!analysis) return std::nullopt;
      return TextNeeds{*analysis, requestedStyle(text, *analysis)};
    };
    if (text.empty() || text.size() > kShortText) return analyse();
    if (known_.empty()) known_.resize(kKnown);
    KnownText& slot = known_[(reinterpret_cast<std::uintptr_t>(text.data()) / 8 + text.size()) % kKnown];
    if (slot.data == text.data() && slot.size == text.size()) return slot.needs;
    const std::optional<TextNeeds> needs = analyse();
    if (needs) slot = {text.data(), text.size(), *needs};
    return needs;
  }

  // A string node (never a simple key); false when it is not UTF-8.
  bool string(std::string_view text) {
    const std::optional<TextNeeds> needs = needsOf(text);
    if (!needs) return false;
    scalar(text, needs->analysis, needs->style, false);
    return true;
  }

  void number(json::Value value) {
    if (value.kind() == json::Kind::kInt || value.kind() == json::Kind::kUint) {
      char buffer[24];
      auto [end, ec] = value.kind() == json::Kind::kInt ? std::to_chars(buffer, buffer + sizeof buffer, value.AsInt())
                                                        : std::to_chars(buffer, buffer + sizeof buffer, value.AsUint());
      (void)ec;  // 24 bytes hold every 64-bit integer
      const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
      scalar(text, AnalyzeValid(text), Style::kPlain, false);
      return;
    }
    numberText_.clear();
    json::AppendDouble(numberText_, value.AsDouble());
    // The JSON text decides: whole numbers stay integers, others take the YAML float form.
    const std::string& text = numberText_;
    const bool whole = !text.empty() && std::all_of(text.begin() + (text[0] == '-' ? 1 : 0), text.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
    if (!whole && text != "null") {
      numberText_ = FormatShortestG(value.AsDouble());
      // A YAML 1.1 reader takes a float only with a point in it: 1e-07 is written 1.0e-07.
      const std::size_t e = numberText_.find('e');
      if (e != std::string::npos && numberText_.find('.') == std::string::npos) numberText_.insert(e, ".0");
    }
    scalar(numberText_, AnalyzeValid(numberText_), Style::kPlain, false);
  }

  // An empty sequence or mapping, the one place where flow style appears.
  void emptyCollection(std::string_view open, std::string_view close) {
    writeIndicator(open, true, true, false);
    writeIndicator(close, false, false, false);
  }

  // Writes a scalar or an empty collection, or opens the block collection and pushes its frame.
  // `mappingContext`: the node is a mapping value (a sequence there starts at the key's column).
  void node(json::Value value, bool mappingContext) {
    switch (value.kind()) {
      case json::Kind::kNull:
        scalar("null", kWordAnalysis, Style::kPlain, false);
        return;
      case json::Kind::kBool:
        scalar(value.AsBool() ? "true" : "false", kWordAnalysis, Style::kPlain, false);
        return;
      case json::Kind::kInt:
      case json::Kind::kUint:
      case json::Kind::kDouble:
        number(value);
        return;
      case json::Kind::kString:
        if (!string(value.AsString())) failed_ = true;
        return;
      case json::Kind::kArray:
        if (value.Size() == 0) {
          emptyCollection("[", "]");
          return;
        }
        increaseIndent(false, mappingContext && !indention_);
        frames_.push_back({value, 0, 0});
        return;
      case json::Kind::kObject: {
        if (value.Size() == 0) {
          emptyCollection("{", "}");
          return;
        }
        increaseIndent(false, false);
        const std::size_t first = members_.size();
        pushInWritingOrder(value.Members());
        frames_.push_back({value, first, 0});
        return;
      }
    }
  }

  // The next item of the innermost open collection, or its end.
  bool step() {
    Frame& frame = frames_.back();
    const bool mapping = frame.container.IsObject();
    if (frame.next == frame.container.Size()) {
      if (mapping) members_.resize(frame.first);
      frames_.pop_back();
      popIndent();
      return true;
    }
    if (!mapping) {
      const json::Value item = frame.container.Elements()[frame.next++];
      writeIndent();
      writeIndicator("-", true, false, true);
      node(item, false);  // may grow frames_: frame is not used after this
      return !failed_;
    }
    const json::Member* member = members_[frame.first + frame.next++];
    const std::string_view key = member->key();
    const std::optional<TextNeeds> needs = needsOf(key);
    if (!needs) return false;
    const Analysis& analysis = needs->analysis;
    const Style style = needs->style;
    writeIndent();
    if (!analysis.multiline && key.size() <= kMaxSimpleKey) {
      scalar(key, analysis, style, true);
      writeIndicator(":", false, false, false);
    } else {
      writeIndicator("?", true, false, true);
      scalar(key, analysis, style, false);
      writeIndent();
      writeIndicator(":", true, false, true);
    }
    node(member->value(), true);
    return !failed_;
  }

  // The writing order of a mapping's keys, remembered for the next mapping with the same names:
  // an answer repeats a few shapes of object many times (every concept has the same members),
  // so most mappings are put in order without comparing a key.
  struct KeyOrder {
    static constexpr std::size_t kMembers = 32;
    std::size_t count = 0;
    std::array<json::NameId, kMembers> names{};
    std::array<std::uint8_t, kMembers> order{};  // places of the members, in writing order
  };
  static constexpr std::size_t kKeyOrders = 64;

  // Appends the members to members_ in writing order: keys in natural order, equal ones as they
  // come.
  void pushInWritingOrder(std::span<const json::Member> members) {
    const std::size_t first = members_.size();
    const auto natural = [](const json::Member* x, const json::Member* y) { return NaturalLess(x->key(), y->key()); };
    if (members.size() > KeyOrder::kMembers) {
      for (const json::Member& member : members) members_.push_back(&member);
      std::stable_sort(members_.begin() + static_cast<std::ptrdiff_t>(first), members_.end(), natural);
      return;
    }
    std::size_t hash = members.size();
    for (const json::Member& member : members) hash = hash * 0x9E3779B1u + member.name();
    KeyOrder& known = keyOrders_[hash % kKeyOrders];
    const bool same = known.count == members.size() &&
                      std::equal(members.begin(), members.end(), known.names.begin(),
                                 [](const json::Member& member, json::NameId name) { return member.name() == name; });
    if (!same) {
      for (const json::Member& member : members) members_.push_back(&member);
      std::stable_sort(members_.begin() + static_cast<std::ptrdiff_t>(first), members_.end(), natural);
      known.count = members.size();
      for (std::size_t i = 0; i < members.size(); ++i) {
        known.names[i] = members[i].name();
        known.order[i] = static_cast<std::uint8_t>(members_[first + i] - members.data());
      }
      return;
    }
    for (std::size_t i = 0; i < known.count; ++i) members_.push_back(&members[known.order[i]]);
  }

  // null, true and false: nothing in them restricts the style.
  static constexpr Analysis kWordAnalysis{};

  const ChunkSink* sink_;
  std::string out_;
  std::string numberText_;
  std::vector<Frame> frames_;
  std::vector<const json::Member*> members_;
  std::array<KeyOrder, kKeyOrders> keyOrders_{};
  std::vector<KnownText> known_;
  std::vector<int> indents_;
  int indent_ = -1;
  int column_ = 0;
  bool whitespace_ = true;
  bool indention_ = true;
  bool openEnded_ = false;
  bool failed_ = false;
  bool sinkFailed_ = false;
};

// True when every string and key under `root` can be written.
bool allTextValid(json::Value root) {
  std::vector<json::Value> pending{root};
  while (!pending.empty()) {
    const json::Value value = pending.back();
    pending.pop_back();
    switch (value.kind()) {
      case json::Kind::kString:
        if (!ValidUtf8(value.AsString())) return false;
        break;
      case json::Kind::kArray:
        for (const json::Value& item : value.Elements()) pending.push_back(item);
        break;
      case json::Kind::kObject:
        for (const json::Member& member : value.Members()) {
          if (!ValidUtf8(member.key())) return false;
          pending.push_back(member.value());
        }
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

Result<std::string> Write(json::Value value) {
  Emitter emitter(nullptr);
  if (!emitter.Document(value)) return Fail(std::string(kInvalidText));
  return std::move(emitter.Text());
}

Result<void> WriteTo(json::Value value, const ChunkSink& sink) {
  // Checked first, so that a failure never follows part of the document.
  if (!allTextValid(value)) return Fail(std::string(kInvalidText));
  Emitter emitter(&sink);
  if (!emitter.Document(value)) {
    return Fail(emitter.SinkFailed() ? "yaml: write error" : std::string(kInvalidText));
  }
  return {};
}

}  // namespace vexa::platform::yaml
