// A model's JSON form, written as text or built as a document value: from a decoded model, or
// straight from an answer along the walk of model_walk.h (FormSink), which checks the answer by
// the decoder's rules while it builds, without keeping the models.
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
#include "platform/json/text_writer.h"

namespace vexa::core {

namespace detail {

template <Model M>
void WriteModel(platform::json::TextWriter& writer, const M& model, bool declaredOrder);

template <class T>
void WriteValue(platform::json::TextWriter& writer, const T& value, bool declaredOrder = false) {
  if constexpr (Model<T>) {
    WriteModel(writer, value, declaredOrder);
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      WriteValue(writer, *value, declaredOrder);
    } else {
      writer.Null();
    }
  } else if constexpr (std::is_same_v<T, platform::json::OwnedValue>) {
    platform::json::Write(writer, value.get());
  } else if constexpr (std::is_same_v<T, std::string>) {
    writer.String(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    writer.Bool(value);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    writer.Int(value);
  } else if constexpr (std::is_same_v<T, double>) {
    writer.Double(value);
  } else if constexpr (IsVector<T>::value) {
    writer.BeginArray();
    for (const auto& element : value) WriteValue(writer, element, declaredOrder);
    writer.EndArray();
  } else if constexpr (IsStringMap<T>::value) {
    writer.BeginObject();
    for (const auto& [key, element] : value) {
      writer.Key(key);
      WriteValue(writer, element, declaredOrder);
    }
    writer.EndObject();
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
void WriteModel(platform::json::TextWriter& writer, const M& model, bool declaredOrder) {
  constexpr auto kSequence = std::make_index_sequence<kFieldCount<M>>();
  const WrittenFields<M> fields = WrittenOf(model);
  writer.BeginObject();
  const auto member = [&](std::size_t index) {
    writer.Key(fields.names[index]);
    WithField<M>(
        index, [&](const auto& field) { WriteValue(writer, model.*(field.member), declaredOrder); }, kSequence);
  };
  if (declaredOrder) {
    ForEachInDeclaredOrder(fields, member);
  } else {
    fields.ForEach(member);
  }
  writer.EndObject();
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

// ---- the form of an answer, built while it is checked ----

// A model-valued member that the form holds once it is there: an empty list or map is left out.
// A member of another kind counts as filled, so that the walk reports it.
template <class T>
bool Filled(const Value& member) {
  using U = typename Unwrapped<T>::type;
  constexpr ModelShape shape = ShapeOf<U>();
  if constexpr (shape == ModelShape::kInstance) {
    return true;
  } else if constexpr (shape == ModelShape::kList) {
    return !member.IsArray() || member.Size() > 0;
  } else if constexpr (shape == ModelShape::kMap) {
    return !member.IsObject() || member.Size() > 0;
  } else {
    if (!member.IsObject()) return true;
    for (const auto& entry : member.Members()) {
      if (!entry.value().IsNull()) return true;  // null entries are skipped
    }
    return false;
  }
}

// Builds the form of the models the walk meets as a document value: texts refer into the answer
// where they are its own texts, and are copied into the arena where decoding made them. A
// container that comes out as the answer's own (every member kept, every value as read) is the
// answer's value itself, so that a form that differs from the answer in a few places costs only
// those places. Members are added in the order of the field list, as the walk meets them, and an
// object sorts them when it ends.
class FormSink {
 public:
  static constexpr bool kKeepsModels = false;

  explicit FormSink(platform::json::Arena& arena) : arena_(arena), builder_(arena) {}

  template <Model M>
  Result<void> Read(const Value& raw, std::optional<M>&) {
    return WalkModel<M>(raw, *this);
  }
  void BeginModel() {
    modelStarts_.push_back(fields_.size());
    builder_.StartObject();
  }
  // A plain field is decoded for a moment, on its own: no model is made.
  template <class F>
  Result<void> Plain(std::size_t index, const F& field, const Value* member) {
    using M = typename F::ModelType;
    using T = typename F::ValueType;
    if constexpr (std::is_same_v<typename Unwrapped<T>::type, std::string>) {
      // A text of the answer goes into the form as it stands; decoding would only copy it. It is
      // left out where the decoded model would leave it out: an empty plain text so marked.
      if (member != nullptr && member->IsString()) {
        if (IsOptional<T>::value || !member->AsString().empty() || !field.Has(kOmitEmptyText)) {
          key<M>(index, field.WriteName());
          builder_.Add(*member);
        }
        return {};
      }
    }
    T value{};
    if (auto decoded = DecodeMember(member, field.json, value); !decoded) return decoded;
    if (IsWrittenValue(value, field)) {
      key<M>(index, field.WriteName());
      leaf(value, member);
    }
    return {};
  }
  template <class F>
  Result<void> ModelField(std::size_t index, const Value& raw, const F& field, const Value* member) {
    using T = typename F::ValueType;
    if (member == nullptr || member->IsNull()) {
      if (field.Has(kAlwaysWritten)) {
        key<typename F::ModelType>(index, field.WriteName());
        builder_.Add(Value::Null());  // absent, written as null
      }
      return {};
    }
    if (!Filled<T>(*member)) return {};  // nothing in it to check either
    key<typename F::ModelType>(index, field.WriteName());
    T none;  // the sink keeps no model
    return WalkShape(raw, field.json, none, *this);
  }
  // The members came in the order of the field list; they are put in the order of their names
  // (known for each model) before the object sorts them, which it then finds done.
  template <Model M>
  void EndModel(const Value& raw) {
    const std::size_t start = modelStarts_.back();
    modelStarts_.pop_back();
    const std::span<platform::json::Member> pending = builder_.PendingMembers();
    const auto& rank = WriteRank<M>();
    std::array<platform::json::Member, kFieldCount<M>> byRank{};
    std::array<bool, kFieldCount<M>> taken{};
    for (std::size_t i = 0; i < pending.size(); ++i) {
      const std::size_t at = rank[fields_[start + i]];
      byRank[at] = pending[i];
      taken[at] = true;
    }
    std::size_t next = 0;
    for (std::size_t at = 0; at < byRank.size(); ++at) {
      if (taken[at]) pending[next++] = byRank[at];
    }
    fields_.resize(start);
    builder_.EndObjectLike(raw);
  }

  void BeginList() { builder_.StartArray(); }
  void EndList(const Value& raw) { builder_.EndArrayLike(raw); }
  void BeginMap() { builder_.StartObject(); }
  void MapKey(std::string_view key) { builder_.Key(key); }  // names live in the answer
  void EndMap(const Value& raw) { builder_.EndObjectLike(raw); }

  Value Root() const { return builder_.root(); }

 private:
  template <class T>
  void leaf(const T& value, const Value* raw) {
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
      builder_.Add(own ? *raw : Value::String(arena_.CopyString(stringOf(value))));
    } else {
      // Where the answer's own value is written alike, it keeps its object from being copied.
      const Value built = BuildValue(value, arena_, /*copyStrings=*/true);
      builder_.Add(raw != nullptr && WrittenAlike(built, *raw) ? *raw : built);
    }
  }
  template <class T>
  static std::string_view stringOf(const T& value) {
    if constexpr (IsOptional<T>::value) {
      return value ? std::string_view(*value) : std::string_view();
    } else {
      return value;
    }
  }

  template <Model M>
  void key(std::size_t index, std::string_view name) {
    fields_.push_back(static_cast<std::uint16_t>(index));
    if (const auto& number = platform::json::FieldNames<M>::Get().WriteName(index)) {
      builder_.Key(*number);
    } else {
      builder_.Key(name);
    }
  }

  platform::json::Arena& arena_;
  platform::json::DocumentBuilder builder_;
  std::vector<std::uint16_t> fields_;     // the field of each member added to the open models
  std::vector<std::size_t> modelStarts_;  // where each open model's fields begin in fields_
};

}  // namespace detail

// The model's printed form, indented by `indent` blanks a level.
template <Model M>
void AppendModelIndented(std::string& out, const M& model, int indent) {
  platform::json::TextWriter writer(out, {.indent = indent < 0 ? 0 : indent});
  detail::WriteModel(writer, model, false);
}

// The model's printed form on one line.
template <Model M>
void AppendModelCompact(std::string& out, const M& model) {
  platform::json::TextWriter writer(out, {});
  detail::WriteModel(writer, model, false);
}

// The model as a request body sends it: on one line, members in the order of its field list.
template <Model M>
void AppendModelBody(std::string& out, const M& model) {
  platform::json::TextWriter writer(out, {});
  detail::WriteModel(writer, model, true);
}

// The model's form as the compact document holds it (what its JSON text parses into), built in
// `arena`; strings refer into the model.
template <class T>
platform::json::Value BuildModelValue(const T& value, platform::json::Arena& arena) {
  return detail::BuildValue(value, arena);
}

// The form of an answer as the model T (or a map from name to model, for a map of them) shows it,
// checked by the decoder's rules in the same walk: the decoder's first failure, or the form built
// in `arena` (it refers into the answer, which must outlive it).
template <class T>
[[nodiscard]] Result<platform::json::Value> BuildForm(const platform::json::Value& answer,
                                                      platform::json::Arena& arena) {
  detail::FormSink sink(arena);
  std::optional<T> unused;  // the sink keeps no model
  Result<void> walked;
  if constexpr (Model<T>) {
    walked = detail::WalkInstance(answer, {}, unused, sink);
  } else {
    walked = detail::WalkMap(answer, {}, unused, sink);
  }
  if (!walked) return std::unexpected(walked.error());
  return sink.Root();
}

// A decoded model (or a map of them) as the result of a call: its form, referring into the model.
template <class T>
ResultForm MakeModelResult(std::shared_ptr<const T> model) {
  auto arena = std::make_shared<platform::json::Arena>();
  ResultForm form;
  form.root = detail::BuildValue(*model, *arena);
  form.arena = std::move(arena);
  form.owner = std::move(model);
  return form;
}

// The answer as the result of a call, shown as the model T (or a map of them) shows it; the
// decoder's first failure when it does not fit.
template <class T>
[[nodiscard]] Result<ResultForm> MakeAnswerForm(JsonDocument answer) {
  auto arena = std::make_shared<platform::json::Arena>();
  auto root = BuildForm<T>(answer->root(), *arena);
  if (!root) return std::unexpected(root.error());
  ResultForm form;
  form.root = *root;
  form.arena = std::move(arena);
  form.owner = std::move(answer);
  return form;
}

}  // namespace vexa::core
