#include "platform/yaml/yaml.h"

#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <regex>
#include <utility>
#include <vector>

#include <utf8proc.h>

#include "platform/json/json.h"

namespace vexa::platform::yaml {
namespace {

// ---- key order ----------------------------------------------------------------------------

// The code point at `at` and its length in bytes; a stray byte stands for itself.
std::pair<char32_t, size_t> codePointAt(std::string_view text, size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {byte, 1};
  utf8proc_int32_t cp = 0;
  const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                              static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
  if (n <= 0) return {byte, 1};
  return {static_cast<char32_t>(cp), static_cast<size_t>(n)};
}

bool isLetter(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool isDigitByte(char c) { return c >= '0' && c <= '9'; }

// Compares two runs of ASCII digits by numeric value without overflowing: -1, 0 or 1.
int compareDigitRuns(std::string_view a, std::string_view b) {
  while (!a.empty() && a.front() == '0') a.remove_prefix(1);
  while (!b.empty() && b.front() == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// ---- plain scalars that read as something else ---------------------------------------------

const std::regex& intPattern() {
  static const std::regex re(
      "[-+]?0b[01_]+|[-+]?0[0-7_]+|[-+]?(0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|"
      "[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+",
      std::regex::optimize);
  return re;
}

const std::regex& floatPattern() {
  static const std::regex re(
      "[-+]?[0-9][0-9_]*\\.[0-9_]*([eE][-+]?[0-9]+)?|[-+]?\\.[0-9][0-9_]*([eE][-+]?[0-9]+)?|"
      "[-+]?(\\.[0-9]+|[0-9][0-9_]*(\\.[0-9_]*)?)([eE][-+]?[0-9]+)?|"
      "[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*|"
      "[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)",
      std::regex::optimize);
  return re;
}

const std::regex& timestampPattern() {
  static const std::regex re(
      "[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}"
      "(([Tt]|[ \\t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}(\\.[0-9]*)?([ \\t]*(Z|[-+][0-9]{1,2}(:[0-9]{2})?))?)?",
      std::regex::optimize);
  return re;
}

// ---- the emitter ---------------------------------------------------------------------------

class Emitter {
 public:
  Emitter() {
    ok_ = yaml_emitter_initialize(&emitter_) != 0;
    if (!ok_) return;
    yaml_emitter_set_output(&emitter_, &Emitter::write, this);
    yaml_emitter_set_unicode(&emitter_, 1);
    yaml_emitter_set_indent(&emitter_, 2);
    yaml_emitter_set_width(&emitter_, 80);
    yaml_emitter_set_break(&emitter_, YAML_LN_BREAK);
  }
  ~Emitter() {
    if (ok_) yaml_emitter_delete(&emitter_);
  }
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  Result<std::string> Document(const nlohmann::json& value) {
    if (!ok_) return Fail("yaml: cannot initialise the emitter");
    yaml_event_t event;
    yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
    if (!emit(event)) return failure();
    yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1);
    if (!emit(event)) return failure();
    if (!node(value)) return failure();
    yaml_document_end_event_initialize(&event, 1);
    if (!emit(event)) return failure();
    yaml_stream_end_event_initialize(&event);
    if (!emit(event)) return failure();
    if (!yaml_emitter_flush(&emitter_)) return failure();
    return std::move(out_);
  }

 private:
  static int write(void* data, unsigned char* buffer, size_t size) {
    static_cast<Emitter*>(data)->out_.append(reinterpret_cast<const char*>(buffer), size);
    return 1;
  }

  bool emit(yaml_event_t& event) { return yaml_emitter_emit(&emitter_, &event) != 0; }

  Result<std::string> failure() const {
    std::string text = "yaml: ";
    text += emitter_.problem != nullptr ? emitter_.problem : "cannot write the document";
    return Fail(text);
  }

  bool scalar(std::string_view text, yaml_scalar_style_t style) {
    yaml_event_t event;
    if (!yaml_scalar_event_initialize(&event, nullptr, nullptr,
                                      reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.data())),
                                      static_cast<int>(text.size()), 1, 1, style)) {
      emitter_.problem = "invalid UTF-8 or out of memory";
      return false;
    }
    return emit(event);
  }

  bool string(const std::string& text) {
    if (ResolvesToNonString(text)) return scalar(text, YAML_DOUBLE_QUOTED_SCALAR_STYLE);
    if (text.find('\n') != std::string::npos) return scalar(text, YAML_LITERAL_SCALAR_STYLE);
    return scalar(text, YAML_ANY_SCALAR_STYLE);
  }

  bool number(const nlohmann::json& value) {
    std::string text;
    json::AppendCompact(text, value);
    // The JSON text decides: whole numbers stay integers, others take the YAML float form.
    const bool whole = !text.empty() && std::all_of(text.begin() + (text[0] == '-' ? 1 : 0), text.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
    if (whole || text == "null") return scalar(text, YAML_PLAIN_SCALAR_STYLE);
    return scalar(FormatShortestG(value.get<double>()), YAML_PLAIN_SCALAR_STYLE);
  }

  // An open sequence or mapping: its items, and the next one to write. Kept on the heap, so that
  // nesting uses no stack per level.
  struct Open {
    std::vector<const nlohmann::json*> values;
    std::vector<const std::string*> keys;  // mappings only, sorted as the writer orders them
    bool mapping = false;
    std::size_t next = 0;
  };

  // Writes a scalar, or opens a sequence or mapping and records its items in `open`.
  bool begin(const nlohmann::json& value, std::vector<Open>& open) {
    yaml_event_t event;
    switch (value.type()) {
      case nlohmann::json::value_t::null:
      case nlohmann::json::value_t::discarded:
        return scalar("null", YAML_PLAIN_SCALAR_STYLE);
      case nlohmann::json::value_t::boolean:
        return scalar(value.get<bool>() ? "true" : "false", YAML_PLAIN_SCALAR_STYLE);
      case nlohmann::json::value_t::number_integer:
      case nlohmann::json::value_t::number_unsigned:
      case nlohmann::json::value_t::number_float:
        return number(value);
      case nlohmann::json::value_t::string:
        return string(value.get_ref<const std::string&>());
      case nlohmann::json::value_t::binary:
        return scalar("null", YAML_PLAIN_SCALAR_STYLE);
      case nlohmann::json::value_t::array: {
        yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
        if (!emit(event)) return false;
        Open items;
        items.values.reserve(value.size());
        for (const auto& item : value) items.values.push_back(&item);
        open.push_back(std::move(items));
        return true;
      }
      case nlohmann::json::value_t::object: {
        std::vector<const std::pair<const std::string, nlohmann::json>*> members;
        members.reserve(value.size());
        for (const auto& member : value.get_ref<const nlohmann::json::object_t&>()) members.push_back(&member);
        std::stable_sort(members.begin(), members.end(),
                         [](const auto* x, const auto* y) { return NaturalLess(x->first, y->first); });
        yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
        if (!emit(event)) return false;
        Open items;
        items.mapping = true;
        items.values.reserve(members.size());
        items.keys.reserve(members.size());
        for (const auto* member : members) {
          items.keys.push_back(&member->first);
          items.values.push_back(&member->second);
        }
        open.push_back(std::move(items));
        return true;
      }
    }
    return false;
  }

  bool node(const nlohmann::json& root) {
    std::vector<Open> open;
    if (!begin(root, open))
      return false;
    while (!open.empty()) {
      Open& top = open.back();
      if (top.next == top.values.size()) {
        yaml_event_t event;
        if (top.mapping) {
          yaml_mapping_end_event_initialize(&event);
        } else {
          yaml_sequence_end_event_initialize(&event);
        }
        open.pop_back();
        if (!emit(event))
          return false;
        continue;
      }
      const std::size_t at = top.next++;
      if (top.mapping && !string(*top.keys[at]))
        return false;
      const nlohmann::json* value = top.values[at];  // `top` may move once begin() opens another
      if (!begin(*value, open))
        return false;
    }
    return true;
  }

  yaml_emitter_t emitter_{};
  bool ok_ = false;
  std::string out_;
};

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  // Equal prefixes have equal byte lengths, so one offset walks both keys.
  size_t i = 0;
  while (i < a.size() && i < b.size()) {
    const auto [ac, an] = codePointAt(a, i);
    const auto [bc, bn] = codePointAt(b, i);
    if (ac == bc && an == bn) {
      i += an;
      continue;
    }
    if (ac == bc) return an < bn;  // a stray byte against the same code point well encoded
    const bool aLetter = isLetter(ac);
    const bool bLetter = isLetter(bc);
    if (aLetter && bLetter) return ac < bc;
    if (aLetter || bLetter) return bLetter;
    // Digits are compared as whole numbers, counting the digits both keys share before here.
    size_t start = i;
    while (start > 0 && isDigitByte(a[start - 1])) --start;
    size_t aEnd = i;
    while (aEnd < a.size() && isDigitByte(a[aEnd])) ++aEnd;
    size_t bEnd = i;
    while (bEnd < b.size() && isDigitByte(b[bEnd])) ++bEnd;
    if (const int order = compareDigitRuns(a.substr(start, aEnd - start), b.substr(start, bEnd - start)); order != 0) {
      return order < 0;
    }
    if (aEnd != bEnd) return aEnd < bEnd;
    return ac < bc;
  }
  // A key that is a prefix of the other sorts first.
  return a.size() < b.size();
}

bool ResolvesToNonString(std::string_view text) {
  if (text.empty()) return true;
  // Most strings are ruled out by their first character.
  switch (text[0]) {
    case '~':
    case '<':
      return text == "~" || text == "<<";
    case 'n': case 'N': case 'y': case 'Y': case 't': case 'T': case 'f': case 'F': case 'o': case 'O': {
      static constexpr std::string_view kWords[] = {
          "y", "Y", "yes", "Yes", "YES", "n", "N", "no", "No", "NO", "true", "True", "TRUE",
          "false", "False", "FALSE", "on", "On", "ON", "off", "Off", "OFF", "null", "Null", "NULL"};
      return std::find(std::begin(kWords), std::end(kWords), text) != std::end(kWords);
    }
    case '+': case '-': case '.':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      break;
    default:
      return false;
  }
  if (text.size() > 64) return false;  // no number or date is that long; keeps the matching cheap
  const std::string s(text);
  return std::regex_match(s, intPattern()) || std::regex_match(s, floatPattern()) ||
         std::regex_match(s, timestampPattern());
}

std::string FormatShortestG(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "+Inf";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) return "0";
  const std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
  const auto e = scientific.find('e');
  int exponent = 0;
  std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), scientific.data() + scientific.size(),
                  exponent);
  if (exponent < -4 || exponent > 5) return std::string(scientific);
  auto [fixedEnd, fixedEc] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (fixedEc != std::errc()) return std::string(scientific);
  return std::string(buffer, static_cast<size_t>(fixedEnd - buffer));
}

Result<std::string> Write(const nlohmann::json& value) {
  Emitter emitter;
  return emitter.Document(value);
}

Result<std::string> FromJson(std::string_view jsonText) {
  auto parsed = json::Parse(jsonText);
  if (!parsed) return std::unexpected(parsed.error());
  return Write(*parsed);
}

}  // namespace vexa::platform::yaml
