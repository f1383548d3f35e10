// Writes a model's JSON form straight into text, without building a tree first: the same bytes
// as writing EncodeModel's tree with platform::json::AppendIndented / AppendCompact.
//
// Members come out in ascending byte order of their written names, as the tree keeps them; each
// model's order is worked out once.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/unmarshal.h"
#include "platform/json/json.h"

namespace vexa::core {

namespace detail::writer {

// Where the next token goes: indented layouts break lines, compact ones do not.
struct Layout {
  int indent;  // < 0: compact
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
      if (!first) out += ',';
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

template <Model M>
void WriteModel(std::string& out, const M& model, Layout layout, int level) {
  constexpr auto kSequence = std::make_index_sequence<kFieldCount<M>>();
  const auto& order = WriteOrder<M>();
  std::array<bool, kFieldCount<M>> written{};
  std::array<std::string_view, kFieldCount<M>> names{};
  std::size_t i = 0;
  ForEachField<M>([&](const auto& field) {
    written[i] = IsWritten(model, field);
    names[i++] = field.WriteName();
  });
  out += '{';
  bool any = false;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t index = order[k];
    if (!written[index]) continue;
    // A later field under the same name replaces this one.
    bool replaced = false;
    for (std::size_t next = k + 1; next < order.size() && names[order[next]] == names[index]; ++next) {
      replaced = replaced || written[order[next]];
    }
    if (replaced) continue;
    if (any) out += ',';
    any = true;
    if (layout.Indented()) Newline(out, layout, level + 1);
    platform::json::AppendQuoted(out, names[index]);
    out += layout.Indented() ? ": " : ":";
    WithField<M>(
        index, [&](const auto& field) { WriteValue(out, model.*(field.member), layout, level + 1); }, kSequence);
  }
  if (!any) {
    out += '}';
    return;
  }
  if (layout.Indented()) Newline(out, layout, level);
  out += '}';
}

}  // namespace detail::writer

// The model as platform::json::AppendIndented(out, EncodeModel(model), indent, level) writes it.
template <Model M>
void AppendModelIndented(std::string& out, const M& model, int indent, int level = 0) {
  detail::writer::WriteModel(out, model, detail::writer::Layout{indent < 0 ? 0 : indent}, level);
}

// The model as platform::json::AppendCompact(out, EncodeModel(model)) writes it.
template <Model M>
void AppendModelCompact(std::string& out, const M& model) {
  detail::writer::WriteModel(out, model, detail::writer::Layout{-1}, 0);
}

}  // namespace vexa::core
