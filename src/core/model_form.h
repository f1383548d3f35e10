// A model's JSON form, written as text or built as a document value: from a decoded model, or
// straight from a checked answer along the walk of model_walk.h without decoding the model.
//
// The form holds the fields that IsWritten says, under their written names. Printed forms keep
// the members in ascending byte order of their names (as a parsed object keeps them); request
// bodies keep the order of the model's field list, which the service reads them in.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/detailed_response.h"
#include "core/model_fields.h"
#include "core/model_walk.h"
#include "platform/json/document.h"
#include "platform/json/document_builder.h"

namespace vexa::core {

namespace detail {

// Where the next token goes: indented layouts break lines, compact ones do not. A long text
// is handed to `spill` between elements.
struct Layout {
  int indent;  // < 0: compact
  const platform::json::Spill* spill = nullptr;
  bool declaredOrder = false;  // members of models in the order of their field lists
  bool Indented() const { return indent >= 0; }
};

inline void Newline(std::string& out, Layout layout, int level) {
  out += '\n';
  out.append(static_cast<std::size_t>(layout.indent) * static_cast<std::size_t>(level), ' ');
}

template <Model M>
void WriteModel(std::string& out, const M& model, Layout layout, int level);

template <class T>
void WriteValue(std::string& out, const T& value, Layout layout, int level) {
  if constexpr (Model<T>) {
    WriteModel(out, value, layout, level);
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      WriteValue(out, *value, layout, level);
    } else {
      out += "null";
    }
  } else if constexpr (std::is_same_v<T, platform::json::OwnedValue>) {
    if (layout.Indented()) {
      platform::json::AppendIndented(out, value.get(), layout.indent, level);
    } else {
      platform::json::AppendCompact(out, value.get());
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    platform::json::AppendQuoted(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    out += std::to_string(value);
  } else if constexpr (std::is_same_v<T, double>) {
    platform::json::AppendDouble(out, value);
  } else if constexpr (IsVector<T>::value || IsStringMap<T>::value) {
    constexpr bool kMap = IsStringMap<T>::value;
    if (value.empty()) {
      out += kMap ? "{}" : "[]";
      return;
    }
    out += kMap ? '{' : '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) {
        out += ',';
        if (layout.spill != nullptr) (*layout.spill)(out);
      }
      first = false;
      if (layout.Indented()) Newline(out, layout, level + 1);
      if constexpr (kMap) {
        platform::json::AppendQuoted(out, element.first);
        out += layout.Indented() ? ": " : ":";
        WriteValue(out, element.second, layout, level + 1);
      } else {
        WriteValue(out, element, layout, level + 1);
      }
    }
    if (layout.Indented()) Newline(out, layout, level);
    out += kMap ? '}' : ']';
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this field type");
  }
}

// Calls fn(index) for each member of the form in the order of the field list: a name written by
// several fields stands where the first of them stands, with the value of the last written one.
template <Model M, class Fn>
void ForEachInDeclaredOrder(const WrittenFields<M>& fields, Fn&& fn) {
  for (std::size_t index = 0; index < kFieldCount<M>; ++index) {
    if (!fields.written[index]) continue;
    bool earlier = false;
    for (std::size_t before = 0; before < index && !earlier; ++before) {
      earlier = fields.written[before] && fields.names[before] == fields.names[index];
    }
    if (earlier) continue;
    std::size_t last = index;
    for (std::size_t after = index + 1; after < kFieldCount<M>; ++after) {
      if (fields.written[after] && fields.names[after] == fields.names[index]) last = after;
    }
    fn(last);
  }
}

template <Model M>
void WriteModel(std::string& out, const M& model, Layout layout, int level) {
  constexpr auto kSequence = std::make_index_sequence<kFieldCount<M>>();
  const WrittenFields<M> fields = WrittenOf(model);
  out += '{';
  bool any = false;
  const auto member = [&](std::size_t index) {
    if (any) out += ',';
    any = true;
    if (layout.Indented()) Newline(out, layout, level + 1);
    platform::json::AppendQuoted(out, fields.names[index]);
    out += layout.Indented() ? ": " : ":";
    WithField<M>(
        index, [&](const auto& field) { WriteValue(out, model.*(field.member), layout, level + 1); }, kSequence);
  };
  if (layout.declaredOrder) {
    ForEachInDeclaredOrder(fields, member);
  } else {
    fields.ForEach(member);
  }
  if (!any) {
    out += '}';
    return;
  }
  if (layout.Indented()) Newline(out, layout, level);
  out += '}';
}

// ---- the same form as a document value ----

// A number as the JSON text of it reads back: whole numbers that the text writes with digits
// only become integers (unsigned when not negative, as the parser keeps them), numbers without
// a JSON form become null.
inline platform::json::Value NumberAsRead(double d) {
  using platform::json::Value;
  if (!std::isfinite(d)) return Value::Null();
  if (d == std::trunc(d) && std::fabs(d) < 1e21) {
    if (d >= 0 && d < 18446744073709551616.0) return Value::Uint(static_cast<std::uint64_t>(d));
    if (d < 0 && d >= -9223372036854775808.0) return Value::Int(static_cast<std::int64_t>(d));
  }
  return Value::Double(d);
}

template <Model M>
platform::json::Value BuildModel(const M& model, platform::json::Arena& arena, bool copyStrings);

// Strings refer into the model, or are copied into the arena; arrays and objects are made in the
// arena; a free-form value is the model's own.
template <class T>
platform::json::Value BuildValue(const T& value, platform::json::Arena& arena, bool copyStrings = false) {
  using platform::json::Value;
  if constexpr (Model<T>) {
    return BuildModel(value, arena, copyStrings);
  } else if constexpr (IsOptional<T>::value) {
    return value ? BuildValue(*value, arena, copyStrings) : Value::Null();
  } else if constexpr (std::is_same_v<T, platform::json::OwnedValue>) {
    return copyStrings ? platform::json::DeepCopy(value.get(), arena) : value.get();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return Value::String(copyStrings ? arena.CopyString(value) : std::string_view(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return Value::Bool(value);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return value < 0 ? Value::Int(value) : Value::Uint(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_same_v<T, double>) {
    return NumberAsRead(value);
  } else if constexpr (IsVector<T>::value) {
    std::span<Value> elements = arena.NewValues(value.size());
    std::size_t i = 0;
    for (const auto& element : value) elements[i++] = BuildValue(element, arena, copyStrings);
    return Value::Array(elements);
  } else if constexpr (IsStringMap<T>::value) {
    // A map's keys are unique and in byte order already.
    std::span<platform::json::Member> members = arena.NewMembers(value.size());
    std::size_t i = 0;
    for (const auto& [key, element] : value) {
      members[i++] = {key, BuildValue(element, arena, copyStrings)};
    }
    return Value::Object(members);
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this field type");
  }
}

template <Model M>
platform::json::Value BuildModel(const M& model, platform::json::Arena& arena, bool copyStrings) {
  constexpr auto kSequence = std::make_index_sequence<kFieldCount<M>>();
  const WrittenFields<M> fields = WrittenOf(model);
  std::size_t count = 0;
  fields.ForEach([&](std::size_t) { ++count; });
  std::span<platform::json::Member> members = arena.NewMembers(count);
  std::size_t used = 0;
  fields.ForEach([&](std::size_t index) {
    WithField<M>(
        index,
        [&](const auto& field) {
          members[used++] = {fields.names[index], BuildValue(model.*(field.member), arena, copyStrings)};
        },
        kSequence);
  });
  return platform::json::Value::Object(members.first(used));
}

// ---- the form of a checked answer, through WalkForm ----

// Writes the events as the JSON writer writes the same value, indented.
class TextEvents {
 public:
  TextEvents(std::string& out, int indent, const platform::json::Spill& spill) : out_(out), layout_{indent, &spill} {}

  void BeginObject(const Value&) { open('{'); }
  void EndObject() { close('}'); }
  void BeginArray(const Value&) { open('['); }
  void EndArray() { close(']'); }
  void Key(std::string_view name) {
    item();
    platform::json::AppendQuoted(out_, name);
    out_ += ": ";
    afterKey_ = true;
  }
  void Null() {
    item();
    out_ += "null";
  }
  template <class T>
  void Leaf(const T& value, const Value*) {
    item();
    WriteValue(out_, value, layout_, static_cast<int>(counts_.size()));
  }

 private:
  // Before a value: the separator and line break of its container, unless a key went first.
  void item() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) {
      out_ += ',';
      (*layout_.spill)(out_);
    }
    Newline(out_, layout_, static_cast<int>(counts_.size()));
  }
  void open(char bracket) {
    item();
    out_ += bracket;
    counts_.push_back(0);
  }
  void close(char bracket) {
    const bool empty = counts_.back() == 0;
    counts_.pop_back();
    if (!empty) Newline(out_, layout_, static_cast<int>(counts_.size()));
    out_ += bracket;
  }

  std::string& out_;
  Layout layout_;
  std::vector<std::size_t> counts_;  // members or elements written so far, per open container
  bool afterKey_ = false;
};

// Whether two numbers are written alike in every output: integers of equal value whether kept
// signed or not, and a whole number kept as a double that is exact (below 2^53), equal and not
// negative (a table cell shows the sign of -0, so negative doubles are never taken as alike).
inline bool WrittenAlike(platform::json::Value built, platform::json::Value raw) {
  if (!built.IsInteger() || !raw.IsNumber()) return false;
  if (raw.kind() == platform::json::Kind::kDouble) {
    const double d = raw.AsDouble();
    if (!(std::fabs(d) < 9007199254740992.0) || d != std::trunc(d) || std::signbit(d)) return false;
  }
  return platform::json::Equal(built, raw);
}

// Builds the events as a document value: texts refer into the answer where they are its own
// texts, and are copied into the arena where decoding made them. A container that comes out as
// the answer's own (every member kept, every value as read) is the answer's value itself, so
// that a form that differs from the answer in a few places costs only those places.
class ValueEvents {
 public:
  explicit ValueEvents(platform::json::Arena& arena) : arena_(arena), builder_(arena) {}

  void BeginObject(const Value& raw) {
    builder_.StartObject();
    originals_.push_back(&raw);
  }
  void EndObject() {
    builder_.EndObjectLike(*originals_.back());
    originals_.pop_back();
  }
  void BeginArray(const Value& raw) {
    builder_.StartArray();
    originals_.push_back(&raw);
  }
  void EndArray() {
    builder_.EndArrayLike(*originals_.back());
    originals_.pop_back();
  }
  void Key(std::string_view name) { builder_.Key(name); }  // names live in the field lists or the answer
  void Null() { builder_.Add(Value::Null()); }
  template <class T>
  void Leaf(const T& value, const Value* raw) {
    using U = typename Unwrapped<T>::type;
    if constexpr (std::is_same_v<U, platform::json::OwnedValue>) {
      // A free-form member is the answer's own value.
      builder_.Add(raw == nullptr ? Value::Null() : *raw);
    } else if constexpr (std::is_same_v<U, std::string>) {
      if constexpr (IsOptional<T>::value) {
        if (!value) {
          builder_.Add(Value::Null());  // absent, written as null
          return;
        }
      }
      const bool own = raw != nullptr && raw->IsString();
      builder_.Add(own ? *raw : Value::String(arena_.CopyString(StringOf(value))));
    } else {
      // Where the answer's own value is written alike, it keeps its object from being copied.
      const Value built = BuildValue(value, arena_, /*copyStrings=*/true);
      builder_.Add(raw != nullptr && WrittenAlike(built, *raw) ? *raw : built);
    }
  }
  Value Root() const { return builder_.root(); }

 private:
  template <class T>
  static std::string_view StringOf(const T& value) {
    if constexpr (IsOptional<T>::value) {
      return value ? std::string_view(*value) : std::string_view();
    } else {
      return value;
    }
  }

  platform::json::Arena& arena_;
  platform::json::DocumentBuilder builder_;
  std::vector<const Value*> originals_;  // the answer's value of each open container
};

}  // namespace detail

// The model as its printed form, indented; handed to `spill` as the text grows when one is given.
template <Model M>
void AppendModelIndented(std::string& out, const M& model, int indent, int level = 0) {
  detail::WriteModel(out, model, detail::Layout{indent < 0 ? 0 : indent}, level);
}
template <Model M>
void AppendModelIndented(std::string& out, const M& model, int indent, const platform::json::Spill& spill) {
  detail::WriteModel(out, model, detail::Layout{indent < 0 ? 0 : indent, &spill}, 0);
}

// The model's printed form on one line.
template <Model M>
void AppendModelCompact(std::string& out, const M& model) {
  detail::WriteModel(out, model, detail::Layout{-1}, 0);
}

// The model as a request body sends it: on one line, members in the order of its field list.
template <Model M>
void AppendModelBody(std::string& out, const M& model) {
  detail::WriteModel(out, model, detail::Layout{-1, nullptr, true}, 0);
}

// The model's form as the compact document holds it (what its JSON text parses into), built in
// `arena`; strings refer into the model.
template <class T>
platform::json::Value BuildModelValue(const T& value, platform::json::Arena& arena) {
  return detail::BuildValue(value, arena);
}

// A decoded model (or a map of them) as the result of a call: it writes its own JSON form.
template <class T>
class TypedModelResult final : public TypedResult {
 public:
  explicit TypedModelResult(std::shared_ptr<const T> model) : model_(std::move(model)) {}

  void AppendIndented(std::string& out, int indent, const platform::json::Spill& spill) const override {
    detail::WriteValue(out, *model_, detail::Layout{indent < 0 ? 0 : indent, &spill}, 0);
  }
  platform::json::Value Build(platform::json::Arena& arena) const override {
    return detail::BuildValue(*model_, arena);
  }

 private:
  std::shared_ptr<const T> model_;
};

template <class T>
ModelResult MakeModelResult(std::shared_ptr<const T> model) {
  return std::make_shared<TypedModelResult<T>>(std::move(model));
}

// A result that holds the checked answer and shows it as the model M (or a map of them) shows.
template <class T>
class AnswerModelResult final : public TypedResult {
 public:
  explicit AnswerModelResult(JsonDocument answer) : answer_(std::move(answer)) {}

  void AppendIndented(std::string& out, int indent, const platform::json::Spill& spill) const override {
    detail::TextEvents events(out, indent < 0 ? 0 : indent, spill);
    walk(events);
  }
  platform::json::Value Build(platform::json::Arena& arena) const override {
    detail::ValueEvents events(arena);
    walk(events);
    return events.Root();
  }

 private:
  template <class Events>
  void walk(Events& events) const {
    const platform::json::Value& root = answer_->root();
    if constexpr (Model<T>) {
      detail::WalkForm<T>(root, events);
    } else {  // a map from member name to model
      events.BeginObject(root);
      for (const auto& entry : root.Members()) {
        events.Key(entry.key());
        detail::WalkFormPresent<typename T::mapped_type>(&entry.value(), events);
      }
      events.EndObject();
    }
  }

  JsonDocument answer_;  // keeps the texts that built values refer to
};

template <class T>
ModelResult MakeAnswerModelResult(JsonDocument answer) {
  return std::make_shared<AnswerModelResult<T>>(std::move(answer));
}

}  // namespace vexa::core
