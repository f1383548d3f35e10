// Writes a model's JSON form straight into text, without building a tree first: the same bytes
// as writing EncodeModel's tree with platform::json::AppendIndented / AppendCompact.
//
// Members come out in ascending byte order of their written names, as the tree keeps them; each
// model's order is worked out once.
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

#include <nlohmann/json.hpp>

#include "core/detailed_response.h"
#include "core/unmarshal.h"
#include "platform/json/document.h"
#include "platform/json/json.h"
#include "platform/json/nlohmann_bridge.h"

namespace vexa::core {

namespace detail::writer {

// Where the next token goes: indented layouts break lines, compact ones do not. A long text
// is handed to `spill` between elements.
struct Layout {
  int indent;  // < 0: compact
  const platform::json::Spill* spill = nullptr;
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
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    if (layout.Indented()) {
      platform::json::AppendIndented(out, value, layout.indent, level);
    } else {
      platform::json::AppendCompact(out, value);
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

// Whether EncodeModel writes the field, as EncodeField decides.
template <class M, class T>
bool IsWritten(const M& model, const Field<M, T>& field) {
  if (field.json.empty()) return false;
  const T& value = model.*(field.member);
  if constexpr (IsOptional<T>::value) {
    if (!value) return field.Has(kAlwaysWritten);
    return !IsEmptyContainer(*value);
  } else {
    if (IsEmptyContainer(value)) return false;
    if constexpr (std::is_same_v<T, std::string>) {
      if (value.empty() && field.Has(kOmitEmptyText)) return false;
    }
    return true;
  }
}

template <Model M>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::decay_t<decltype(kFieldsOf<M>)>>;

// The model's field indexes in the order their members are written: by name, and for fields
// written under the same name, in declaration order (the last one written wins, as in a tree).
template <Model M>
const std::array<std::size_t, kFieldCount<M>>& WriteOrder() {
  static const auto order = [] {
    std::array<std::string_view, kFieldCount<M>> names{};
    std::size_t i = 0;
    ForEachField<M>([&](const auto& field) { names[i++] = field.WriteName(); });
    std::array<std::size_t, kFieldCount<M>> indexes{};
    for (std::size_t k = 0; k < indexes.size(); ++k) indexes[k] = k;
    std::stable_sort(indexes.begin(), indexes.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    return indexes;
  }();
  return order;
}

// Calls fn(field) for the field at `index` of M's list.
template <Model M, class Fn, std::size_t... I>
void WithField(std::size_t index, Fn&& fn, std::index_sequence<I...>) {
  ((I == index ? (fn(std::get<I>(kFieldsOf<M>)), 0) : 0), ...);
}

// Which fields a model writes, and under which names, by field index.
template <Model M>
struct WrittenFields {
  std::array<bool, kFieldCount<M>> written{};
  std::array<std::string_view, kFieldCount<M>> names{};

  // Calls fn(index) for each member of the JSON form, in write order: a written field is left
  // out when a later written field has the same name (the last one written wins, as in a tree).
  template <class Fn>
  void ForEach(Fn&& fn) const {
    const auto& order = WriteOrder<M>();
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t index = order[k];
      if (!written[index]) continue;
      bool replaced = false;
      for (std::size_t next = k + 1; next < order.size() && names[order[next]] == names[index]; ++next) {
        replaced = replaced || written[order[next]];
      }
      if (!replaced) fn(index);
    }
  }
};

// The fields of a decoded model that EncodeModel writes.
template <Model M>
WrittenFields<M> WrittenOf(const M& model) {
  WrittenFields<M> fields;
  std::size_t i = 0;
  ForEachField<M>([&](const auto& field) {
    fields.written[i] = IsWritten(model, field);
    fields.names[i++] = field.WriteName();
  });
  return fields;
}

template <Model M>
void WriteModel(std::string& out, const M& model, Layout layout, int level) {
  constexpr auto kSequence = std::make_index_sequence<kFieldCount<M>>();
  const WrittenFields<M> fields = WrittenOf(model);
  out += '{';
  bool any = false;
  fields.ForEach([&](std::size_t index) {
    if (any) out += ',';
    any = true;
    if (layout.Indented()) Newline(out, layout, level + 1);
    platform::json::AppendQuoted(out, fields.names[index]);
    out += layout.Indented() ? ": " : ":";
    WithField<M>(
        index, [&](const auto& field) { WriteValue(out, model.*(field.member), layout, level + 1); }, kSequence);
  });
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
// arena.
template <class T>
platform::json::Value BuildValue(const T& value, platform::json::Arena& arena, bool copyStrings = false) {
  using platform::json::Value;
  if constexpr (Model<T>) {
    return BuildModel(value, arena, copyStrings);
  } else if constexpr (IsOptional<T>::value) {
    return value ? BuildValue(*value, arena, copyStrings) : Value::Null();
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return platform::json::FromNlohmann(value, arena);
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
      members[i++] = {copyStrings ? arena.CopyString(key) : std::string_view(key),
                      BuildValue(element, arena, copyStrings)};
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

}  // namespace detail::writer

// The model as platform::json::AppendIndented(out, EncodeModel(model), indent, level) writes it.
template <Model M>
void AppendModelIndented(std::string& out, const M& model, int indent, int level = 0) {
  detail::writer::WriteModel(out, model, detail::writer::Layout{indent < 0 ? 0 : indent}, level);
}

// The model as AppendModelIndented writes it, handed to `spill` as the text grows.
template <Model M>
void AppendModelIndented(std::string& out, const M& model, int indent, const platform::json::Spill& spill) {
  detail::writer::WriteModel(out, model, detail::writer::Layout{indent < 0 ? 0 : indent, &spill}, 0);
}

// EncodeModel's value as the compact document holds it (what its JSON text parses into), built
// in `arena`; strings refer into the model.
template <class T>
platform::json::Value BuildModelValue(const T& value, platform::json::Arena& arena) {
  return detail::writer::BuildValue(value, arena);
}

// The model as platform::json::AppendCompact(out, EncodeModel(model)) writes it.
template <Model M>
void AppendModelCompact(std::string& out, const M& model) {
  detail::writer::WriteModel(out, model, detail::writer::Layout{-1}, 0);
}

// A decoded model (or a map of them) as the result of a call: it writes its own JSON form.
template <class T>
class TypedModelResult final : public TypedResult {
 public:
  explicit TypedModelResult(std::shared_ptr<const T> model) : model_(std::move(model)) {}

  void AppendIndented(std::string& out, int indent, const platform::json::Spill& spill) const override {
    detail::writer::WriteValue(out, *model_, detail::writer::Layout{indent < 0 ? 0 : indent, &spill}, 0);
  }
  platform::json::Value Build(platform::json::Arena& arena) const override {
    return detail::writer::BuildValue(*model_, arena);
  }

 private:
  std::shared_ptr<const T> model_;
};

template <class T>
ModelResult MakeModelResult(std::shared_ptr<const T> model) {
  return std::make_shared<TypedModelResult<T>>(std::move(model));
}

}  // namespace vexa::core
