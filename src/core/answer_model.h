// A model's JSON form made straight from the parsed answer, without decoding the model.
//
// The typed models of a large answer take several times the answer's size (every optional field
// has its room in every model). A caller that only shows a result needs the model's form, not the
// model: which members the model keeps, in its order, with its values. This walks the answer
// along the model's field list and writes that form (or builds it as a document value), one
// model at a time: what is decoded for a moment is the plain fields of the model being written.
//
// The answer must have been checked first (CheckAnswer): the walk assumes that every member has
// the kind its field takes.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/detailed_response.h"
#include "core/encode_writer.h"
#include "core/unmarshal_value.h"
#include "platform/json/document.h"
#include "platform/json/document_builder.h"

namespace vexa::core {

namespace detail::answer {

using platform::json::Value;

// Receives the form as it is walked: values, and keys inside objects.
//   BeginObject(raw) / Key / EndObject, BeginArray(raw) / EndArray, Null(), Leaf(decodedValue, raw)
// where `raw` is the answer's value the container or leaf is made from.

template <Model M, class Events>
void Walk(const Value& raw, Events& events);

// A model found in the answer: an object, or null / missing for the empty model.
template <Model M, class Events>
void WalkPresent(const Value* raw, Events& events) {
  static const Value kEmptyObject = Value::Object({});
  Walk<M>(raw == nullptr || raw->IsNull() ? kEmptyObject : *raw, events);
}

// A model-valued field as the decoder leaves it: present (not missing, not null) ...
inline bool ModelFieldPresent(const Value* member) {
  return member != nullptr && !member->IsNull();
}

// ... and, when present, written: an empty list or map is left out.
template <class T>
bool ModelFieldFilled(const Value& member) {
  using U = typename Unwrapped<T>::type;
  constexpr ModelShape shape = ShapeOf<U>();
  if constexpr (shape == ModelShape::kInstance) {
    return true;
  } else if constexpr (shape == ModelShape::kList || shape == ModelShape::kMap) {
    return member.Size() > 0;
  } else {
    for (const auto& entry : member.Members()) {
      if (!entry.value.IsNull()) return true;  // null entries are skipped
    }
    return false;
  }
}

template <class T, class Events>
void WalkModelField(const Value& member, Events& events) {
  using U = typename Unwrapped<T>::type;
  constexpr ModelShape shape = ShapeOf<U>();
  if constexpr (shape == ModelShape::kInstance) {
    Walk<U>(member, events);
  } else if constexpr (shape == ModelShape::kList) {
    events.BeginArray(member);
    for (const Value& element : member.Elements()) WalkPresent<typename U::value_type>(&element, events);
    events.EndArray();
  } else if constexpr (shape == ModelShape::kMap) {
    events.BeginObject(member);
    for (const auto& entry : member.Members()) {
      events.Key(entry.key);
      WalkPresent<typename U::mapped_type>(&entry.value, events);
    }
    events.EndObject();
  } else {
    using E = typename U::mapped_type::value_type;
    events.BeginObject(member);
    for (const auto& entry : member.Members()) {
      if (entry.value.IsNull()) continue;
      events.Key(entry.key);
      events.BeginArray(entry.value);
      for (const Value& element : entry.value.Elements()) WalkPresent<E>(&element, events);
      events.EndArray();
    }
    events.EndObject();
  }
}

template <Model M, class Events>
void Walk(const Value& raw, Events& events) {
  constexpr std::size_t kCount = writer::kFieldCount<M>;
  constexpr auto kSequence = std::make_index_sequence<kCount>();
  // The plain fields, decoded as the typed decoder decodes them; model-valued ones stay empty.
  auto plain = std::make_unique<M>();
  writer::WrittenFields<M> fields;
  std::array<const Value*, kCount> members{};
  std::size_t i = 0;
  ForEachField<M>([&](const auto& field) {
    using T = typename std::decay_t<decltype(field)>::ValueType;
    const std::size_t at = i++;
    fields.names[at] = field.WriteName();
    if (field.json.empty()) return;
    members[at] = raw.Find(field.json);
    if constexpr (ShapeOf<typename Unwrapped<T>::type>() == ModelShape::kNone) {
      if (members[at] != nullptr) (void)value::DecodePlain(*members[at], (*plain).*(field.member));  // checked
      fields.written[at] = writer::IsWritten(*plain, field);
    } else {
      fields.written[at] =
          ModelFieldPresent(members[at]) ? ModelFieldFilled<T>(*members[at]) : field.Has(kAlwaysWritten);
    }
  });
  events.BeginObject(raw);
  fields.ForEach([&](std::size_t index) {
    events.Key(fields.names[index]);
    writer::WithField<M>(
        index,
        [&](const auto& field) {
          using T = typename std::decay_t<decltype(field)>::ValueType;
          if constexpr (ShapeOf<typename Unwrapped<T>::type>() == ModelShape::kNone) {
            events.Leaf((*plain).*(field.member), members[index]);
          } else if (ModelFieldPresent(members[index])) {
            WalkModelField<T>(*members[index], events);
          } else {
            events.Null();  // absent, written as null
          }
        },
        kSequence);
  });
  events.EndObject();
}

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
    writer::WriteValue(out_, value, layout_, static_cast<int>(counts_.size()));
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
    writer::Newline(out_, layout_, static_cast<int>(counts_.size()));
  }
  void open(char bracket) {
    item();
    out_ += bracket;
    counts_.push_back(0);
  }
  void close(char bracket) {
    const bool empty = counts_.back() == 0;
    counts_.pop_back();
    if (!empty) writer::Newline(out_, layout_, static_cast<int>(counts_.size()));
    out_ += bracket;
  }

  std::string& out_;
  writer::Layout layout_;
  std::vector<std::size_t> counts_;  // members or elements written so far, per open container
  bool afterKey_ = false;
};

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
    if constexpr (std::is_same_v<U, nlohmann::json>) {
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
      builder_.Add(writer::BuildValue(value, arena_, /*copyStrings=*/true));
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

}  // namespace detail::answer

// Decodes the answer as the typed decoder does for T (a model, or a map from name to model),
// keeping no list element once it is checked: the same errors in the same order, with one
// element of each list in memory at a time.
template <class T>
[[nodiscard]] Result<void> CheckAnswer(const platform::json::Value& raw) {
  detail::value::DiscardingLists discarding;
  std::optional<T> model;
  if constexpr (Model<T>) {
    return detail::value::UnmarshalModel<T>(raw, {}, model, &detail::value::DecodeModel<T>);
  } else {
    using M = typename T::mapped_type;
    return detail::value::UnmarshalModel<M>(raw, {}, model, &detail::value::DecodeModel<M>);
  }
}

// A result that holds the parsed answer and shows it as the model M (or a map of them) shows.
template <class T>
class AnswerModelResult final : public TypedResult {
 public:
  explicit AnswerModelResult(JsonDocument answer) : answer_(std::move(answer)) {}

  void AppendIndented(std::string& out, int indent, const platform::json::Spill& spill) const override {
    detail::answer::TextEvents events(out, indent < 0 ? 0 : indent, spill);
    walk(events);
  }
  platform::json::Value Build(platform::json::Arena& arena) const override {
    detail::answer::ValueEvents events(arena);
    walk(events);
    return events.Root();
  }

 private:
  template <class Events>
  void walk(Events& events) const {
    const platform::json::Value& root = answer_->root();
    if constexpr (Model<T>) {
      detail::answer::Walk<T>(root, events);
    } else {  // a map from member name to model
      events.BeginObject(root);
      for (const auto& entry : root.Members()) {
        events.Key(entry.key);
        detail::answer::WalkPresent<typename T::mapped_type>(&entry.value, events);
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
