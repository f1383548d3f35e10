// The one writer of JSON text. Whatever holds a value (the parsed document, an nlohmann value, a
// model, a host record) hands it to this writer as events, and the writer lays the text out:
// separators, line breaks and indentation, numbers by the rules of write_text.h, and strings
// through AppendQuoted.
//
//   TextWriter writer(out, {.indent = 2});
//   writer.BeginObject();
//   writer.Key("name");
//   writer.String("one");
//   writer.EndObject();  // {\n  "name": "one"\n}
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/write_text.h"

namespace vexa::platform::json {

// Hands a text being written on in large pieces, so that a long output never sits whole in
// memory: the writer calls it between the elements of a container, and once the text has grown
// past `chunk` bytes it goes to `flush` and the text starts again empty.
struct Spill {
  std::function<void(std::string_view)> flush;
  std::size_t chunk = std::size_t{1} << 20;

  void operator()(std::string& text) const {
    if (text.size() < chunk || !flush) return;
    flush(text);
    text.clear();
  }
};

class TextWriter {
 public:
  struct Options {
    int indent = -1;  // blanks per level; below 0: all on one line, without blanks
    // The level of the first value: its own line is indented already, and what it holds goes
    // one level deeper.
    int level = 0;
    Escapes escapes = Escapes::kOutput;
    Numbers numbers = Numbers::kShortest;
    const Spill* spill = nullptr;
  };

  TextWriter(std::string& out, Options options) : out_(out), options_(options) {}

  void BeginObject() { open('{'); }
  void EndObject() { close('}'); }
  void BeginArray() { open('['); }
  void EndArray() { close(']'); }
  void Key(std::string_view name) {
    separate();
    AppendQuoted(out_, name, options_.escapes);
    out_ += options_.indent < 0 ? ":" : ": ";
    afterKey_ = true;
  }
  void Null() {
    separate();
    out_ += "null";
  }
  void Bool(bool value) {
    separate();
    out_ += value ? "true" : "false";
  }
  void Int(std::int64_t value) {
    separate();
    appendInteger(value);
  }
  void Uint(std::uint64_t value) {
    separate();
    appendInteger(value);
  }
  void Double(double value) {
    separate();
    if (options_.numbers == Numbers::kShortest) {
      AppendDouble(out_, value);
    } else {
      AppendReferenceDouble(out_, value);
    }
  }
  void String(std::string_view text) {
    separate();
    AppendQuoted(out_, text, options_.escapes);
  }

  std::string& Text() { return out_; }

 private:
  // Before a value: the separator and line break of its container, unless its key went first.
  void separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) {
      out_ += ',';
      if (options_.spill != nullptr) (*options_.spill)(out_);
    }
    newline();
  }
  void open(char bracket) {
    separate();
    out_ += bracket;
    counts_.push_back(0);
  }
  void close(char bracket) {
    const bool empty = counts_.back() == 0;
    counts_.pop_back();
    if (!empty) newline();
    out_ += bracket;
  }
  void newline() {
    if (options_.indent < 0) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(options_.indent) * (static_cast<std::size_t>(options_.level) + counts_.size()),
                ' ');
  }
  template <class Int>
  void appendInteger(Int value) {
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, written.ptr);
  }

  std::string& out_;
  Options options_;
  std::vector<std::size_t> counts_;  // members or elements written so far, per open container
  bool afterKey_ = false;
};

}  // namespace vexa::platform::json
