/*
 * Turns a JSON value into YAML text by feeding libyaml's emitter one event after another, and
 * decides which strings must be quoted to read back as strings. Each call of WriteWithLibyaml uses
 * its own Emitter, whose Document wraps the value in stream and document events while tree walks
 * the value with an explicit stack and sends each node through open. Output collects in out_
 * through the write callback. A failed step returns false up to Document, which makes the error
 * from the problem text held in emitter_.
 */
#include "libyaml_writer.h"

#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <regex>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "platform/yaml/yaml.h"

namespace vexa::platform::yaml::testing {
namespace {

// Compares the byte itself, unlike std::isdigit, so the locale has no say and a negative char from
// UTF-8 text is no problem.
bool isDigitByte(char c) {
  return c >= '0' && c <= '9';
}

// Meant for regex_match, which must cover the whole text. The last form takes numbers in base 60
// such as "1:20", and "0o_" matches because an underscore counts as a digit there, while "0o8"
// matches nothing. Built on the first call and then reused.
const std::regex& intPattern() {
  static const std::regex re(
      "[-+]?0b[01_]+|[-+]?0[0-7_]+|[-+]?0o[0-7_]+|[-+]?(0|[1-9][0-9_]*)|[-+]?_[0-9_]*|[-+]?0x[0-9a-fA-F_]+|"
      "[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+",
      std::regex::optimize);
  return re;
}

// A lone "." matches no form, as each one needs a digit, an underscore or a word beside the point;
// "._" does match, through the second form. "1e5" matches the third, where the point is optional.
const std::regex& floatPattern() {
  static const std::regex re(
      "[-+]?[0-9][0-9_]*\\.[0-9_]*([eE][-+]?[0-9]+)?|[-+]?\\.[0-9_]+([eE][-+]?[0-9]+)?|"
      "[-+]?(\\.[0-9]+|[0-9][0-9_]*(\\.[0-9_]*)?)([eE][-+]?[0-9]+)?|"
      "[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*|"
      "[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)",
      std::regex::optimize);
  return re;
}

// The time part is optional, so "2021-03-04" matches by itself. Only the digit counts are checked,
// not the ranges: "2021-99-99" matches too.
const std::regex& timestampPattern() {
  static const std::regex re(
      "[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}"
      "(([Tt]|[ \\t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}(\\.[0-9]*)?([ "
      "\\t]*(Z|[-+][0-9]{1,2}(:[0-9]{2})?))?)?",
      std::regex::optimize);
  return re;
}

// Serves one document: the output and the emitter's state belong to that single run.
class Emitter {
 public:
  Emitter() {
    ok_ = yaml_emitter_initialize(&emitter_) != 0;
    if (!ok_) return;
    // libyaml keeps this pointer and passes it to write later, so the object must stay at its
    // address; hence the deleted copy operations.
    yaml_emitter_set_output(&emitter_, &Emitter::write, this);
    // Letters outside ASCII are written as they are instead of as escapes.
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

  Result<std::string> Document(json::Value value) {
    if (!ok_) return Fail("yaml: cannot initialise the emitter");
    yaml_event_t event;
    yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
    if (!emit(event)) return failure();
    // The final 1 marks the start as implicit, which leaves out the "---" line.
    yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1);
    if (!emit(event)) return failure();
    if (!tree(value)) return failure();
    yaml_document_end_event_initialize(&event, 1);
    if (!emit(event)) return failure();
    yaml_stream_end_event_initialize(&event);
    if (!emit(event)) return failure();
    // Hands over what libyaml still buffers, so that out_ is complete before it is moved into the
    // result.
    if (!yaml_emitter_flush(&emitter_)) return failure();
    return std::move(out_);
  }

 private:
  // One open sequence or mapping: its value, the members in the order they are written, and
  // the next one to write.
  struct Frame {
    json::Value container;
    // Pointers to the object's own members, sorted by key; stays empty for an array, whose
    // elements are taken by index.
    std::vector<const json::Member*> members;
    size_t next = 0;
  };

  // libyaml may deliver the text in several pieces, so each is appended. Returning 1 reports
  // success.
  static int write(void* data, unsigned char* buffer, size_t size) {
    static_cast<Emitter*>(data)->out_.append(reinterpret_cast<const char*>(buffer), size);
    return 1;
  }

  // libyaml takes over the event's contents and frees them even when it fails, so callers may fill
  // the same variable again and never delete it.
  bool emit(yaml_event_t& event) { return yaml_emitter_emit(&emitter_, &event) != 0; }

  Result<std::string> failure() const {
    std::string text = "yaml: ";
    text += emitter_.problem != nullptr ? emitter_.problem : "cannot write the document";
    return Fail(text);
  }

  // The two 1s allow the text to go without a tag, both plain and quoted. The style is a request:
  // libyaml picks another where the text does not allow it.
  bool scalar(std::string_view text, yaml_scalar_style_t style) {
    if (text.data() == nullptr) text = "";  // an empty view may have no address; libyaml needs one
    yaml_event_t event;
    // libyaml checks the UTF-8 and copies the text, so the view need only last for this call, as
    // with the local buffer in number.
    if (!yaml_scalar_event_initialize(&event, nullptr, nullptr,
                                      reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.data())),
                                      static_cast<int>(text.size()), 1, 1, style)) {
      // A failed initialisation leaves no message in the emitter, so one is set here for failure()
      // to report.
      emitter_.problem = "invalid UTF-8 or out of memory";
      return false;
    }
    return emit(event);
  }

  // The type check comes first: "12" and the empty string get double quotes. A text with a line
  // break becomes a literal block, and for the rest libyaml chooses, as in 'a: b' with single
  // quotes.
  bool string(std::string_view text) {
    if (ResolvesToNonStringByRegex(text)) return scalar(text, YAML_DOUBLE_QUOTED_SCALAR_STYLE);
    if (text.find('\n') != std::string_view::npos) return scalar(text, YAML_LITERAL_SCALAR_STYLE);
    return scalar(text, YAML_ANY_SCALAR_STYLE);
  }

  bool number(json::Value value) {
    numberText_.clear();
    if (value.kind() == json::Kind::kInt || value.kind() == json::Kind::kUint) {
      char buffer[24];
      auto [end, ec] = value.kind() == json::Kind::kInt ? std::to_chars(buffer, buffer + sizeof buffer, value.AsInt())
                                                        : std::to_chars(buffer, buffer + sizeof buffer, value.AsUint());
      (void)ec;  // 24 bytes hold every 64-bit integer
      return scalar(std::string_view(buffer, static_cast<size_t>(end - buffer)), YAML_PLAIN_SCALAR_STYLE);
    }
    // AppendDouble adds to the string, which is why it is cleared above. 1000000.0 gives "1000000"
    // and stays an integer, while 1e21 has an exponent and goes on to the float form.
    json::AppendDouble(numberText_, value.AsDouble());
    // The JSON text decides: whole numbers stay integers, others take the YAML float form.
    const std::string& text = numberText_;
    const bool whole = !text.empty() && std::all_of(text.begin() + (text[0] == '-' ? 1 : 0), text.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
    if (whole || text == "null") return scalar(text, YAML_PLAIN_SCALAR_STYLE);
    // A point before an exponent that has none, so that a YAML 1.1 reader takes a float.
    static const std::regex noPoint("^(-?[0-9]+)e");
    return scalar(std::regex_replace(FormatShortestG(value.AsDouble()), noPoint, "$1.0e"), YAML_PLAIN_SCALAR_STYLE);
  }

  // A scalar, or the start of a container whose frame is pushed.
  bool open(json::Value value, std::vector<Frame>& stack) {
    yaml_event_t event;
    switch (value.kind()) {
      case json::Kind::kNull:
        return scalar("null", YAML_PLAIN_SCALAR_STYLE);
      case json::Kind::kBool:
        return scalar(value.AsBool() ? "true" : "false", YAML_PLAIN_SCALAR_STYLE);
      case json::Kind::kInt:
      case json::Kind::kUint:
      case json::Kind::kDouble:
        return number(value);
      case json::Kind::kString:
        return string(value.AsString());
      case json::Kind::kArray:
        yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
        if (!emit(event)) return false;
        stack.push_back({value, {}, 0});
        return true;
      case json::Kind::kObject: {
        Frame frame{value, {}, 0};
        frame.members.reserve(value.Size());
        for (const json::Member& member : value.Members()) frame.members.push_back(&member);
        // Natural order puts "a9" before "a10". The sort is stable, so keys that compare equal
        // keep the order they had in the object.
        std::stable_sort(frame.members.begin(), frame.members.end(),
                         [](const json::Member* x, const json::Member* y) { return NaturalLess(x->key(), y->key()); });
        yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
        if (!emit(event)) return false;
        stack.push_back(std::move(frame));
        return true;
      }
    }
    // Reached only for a kind that no case names; failure() then falls back on its general text
    // unless libyaml has set a problem.
    return false;
  }

  // Without recursion, so that the deepest document the parser accepts cannot exhaust the stack.
  bool tree(json::Value root) {
    std::vector<Frame> stack;
    if (!open(root, stack)) return false;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const bool mapping = frame.container.IsObject();
      // Checked before an item is taken, so an empty container gets its end event right after its
      // start.
      if (frame.next == frame.container.Size()) {
        yaml_event_t event;
        if (mapping) {
          yaml_mapping_end_event_initialize(&event);
        } else {
          yaml_sequence_end_event_initialize(&event);
        }
        // Ends the life of frame, so mapping and the event are settled before this.
        stack.pop_back();
        if (!emit(event)) return false;
        continue;
      }
      json::Value item;
      if (mapping) {
        const json::Member* member = frame.members[frame.next++];
        // A key takes the same path as a string value and is quoted alike; the value must follow
        // it directly, as libyaml reads the scalars of a mapping in pairs.
        if (!string(member->key())) return false;
        item = member->value();
      } else {
        item = frame.container.Elements()[frame.next++];
      }
      if (!open(item, stack)) return false;  // may grow the stack: frame is not used after this
    }
    return true;
  }

  yaml_emitter_t emitter_{};
  bool ok_ = false;
  std::string out_;
  std::string numberText_;
};

}  // namespace

bool ResolvesToNonStringByRegex(std::string_view text) {
  // A plain empty scalar would read back as null.
  if (text.empty()) return true;
  // Most strings are ruled out by their first character.
  switch (text[0]) {
    case '~':
    case '<':
    case '=':
      return text == "~" || text == "<<" || text == "=";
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
      // Only a whole word counts: "null" is found, "null value" is not.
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
  if (text.size() > 64) return false;  // no number or date is that long; keeps the matching cheap
  // Digits alone always read as a number (the float form takes any run of digits); a byte that
  // no number or date form uses never does. Both spare the regular expressions most strings.
  if (std::all_of(text.begin(), text.end(), isDigitByte)) return true;
  static constexpr std::string_view kUsed = "0123456789+-._:eExXbBoOaAcCdDfFiInNtTZ \t";
  // "3 apples" stops here at its "p", while "1.2.3" passes and is then turned down by all three
  // patterns.
  if (text.find_first_not_of(kUsed) != std::string_view::npos) return false;
  const std::string s(text);
  return std::regex_match(s, intPattern()) || std::regex_match(s, floatPattern()) ||
         std::regex_match(s, timestampPattern());
}

Result<std::string> WriteWithLibyaml(json::Value value) {
  Emitter emitter;
  return emitter.Document(value);
}

}  // namespace vexa::platform::yaml::testing
