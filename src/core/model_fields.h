// The field lists that models declare, and what every use of them shares: the value types a
// field may hold, the names in messages, which fields a model's JSON form holds and in which
// order, and the limits of nesting.
//
// A model is a struct that declares its JSON fields once:
//
//   struct Evidence {
//     static constexpr std::string_view kTypeName = "Evidence";
//     std::optional<std::int64_t> Begin;
//     std::optional<std::string> CoveredText;
//     static constexpr auto Fields() {
//       using core::Member;
//       return std::tuple{Member("begin", &Evidence::Begin),
//                         Member("coveredText", &Evidence::CoveredText)};
//     }
//   };
//
// The walk over a parsed answer (model_walk.h) decodes and checks models by that list; the
// model's form (model_form.h) and ValidateStruct (validate.h) are derived from it too.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json/document.h"
#include "platform/result.h"

namespace vexa::core {

// ---------------------------------------------------------------------------------------------
// Field declarations

enum FieldFlag : unsigned {
  kAlwaysWritten = 1u << 0,  // written as null when absent
  kOmitEmptyText = 1u << 1,  // a plain text that is left out when empty
  kRequired = 1u << 2,       // checked by ValidateStruct
};

// A name kept inside the field instead of pointed to. A table of fields then holds no
// addresses: it stays read-only data that a run touches only when it reads or writes records,
// where pointers would have to be fixed up in memory at every start of the program. A name longer
// than kCapacity is refused when the table is compiled.
class FieldName {
 public:
  static constexpr std::size_t kCapacity = 47;

  // Implicit both ways: fields are declared with literals and read as string views.
  constexpr FieldName() = default;
  constexpr FieldName(std::string_view text) : size_(static_cast<unsigned char>(text.size())) {
    if (text.size() > kCapacity) throw std::length_error("field name too long");
    for (std::size_t i = 0; i < text.size(); ++i) text_[i] = text[i];
  }

  constexpr operator std::string_view() const { return {text_, size_}; }
  constexpr bool empty() const { return size_ == 0; }

 private:
  char text_[kCapacity] = {};
  unsigned char size_ = 0;
};

// One field of a model: the member it is read from, where it is written, its name in validation
// messages and its flags. Built with Member() and refined with the chainable setters.
template <class M, class T>
struct Field {
  using ModelType = M;
  using ValueType = T;

  FieldName json;  // read from this member; empty: not part of the JSON form
  T M::*member;
  FieldName writeAs{};  // written under this member when it differs from `json`
  FieldName code{};     // field name in validation messages when not derived from `json`
  unsigned flags = 0;

  constexpr Field WrittenAs(std::string_view name) const {
    Field f = *this;
    f.writeAs = name;
    return f;
  }
  constexpr Field Named(std::string_view codeName) const {
    Field f = *this;
    f.code = codeName;
    return f;
  }
  constexpr Field AlwaysWritten() const { return WithFlag(kAlwaysWritten); }
  constexpr Field OmitEmptyText() const { return WithFlag(kOmitEmptyText); }
  constexpr Field Required() const { return WithFlag(kRequired); }

  constexpr bool Has(FieldFlag flag) const { return (flags & flag) != 0; }
  constexpr std::string_view WriteName() const { return writeAs.empty() ? json : writeAs; }

  // The field's name as users of the record know it: explicit, or the JSON member with its
  // first letter upper-cased ("name" -> "Name").
  std::string CodeName() const {
    if (!code.empty()) return std::string(std::string_view(code));
    std::string name{std::string_view(json)};
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
  }

 private:
  constexpr Field WithFlag(FieldFlag flag) const {
    Field f = *this;
    f.flags |= flag;
    return f;
  }
};

template <class M, class T>
constexpr Field<M, T> Member(std::string_view json, T M::*member) {
  return Field<M, T>{json, member};
}

// A field that only takes part in validation (request options that are not JSON members).
template <class M, class T>
constexpr Field<M, T> Param(std::string_view codeName, T M::*member) {
  return Field<M, T>{FieldName{}, member, FieldName{}, codeName};
}

template <class M>
concept Model = requires {
  { M::kTypeName } -> std::convertible_to<std::string_view>;
  M::Fields();
};

// The field list of a model, evaluated once at compile time.
template <Model M>
inline constexpr auto kFieldsOf = M::Fields();

// Calls fn(field) for each declared field of M, in declaration order.
template <Model M, class Fn>
constexpr void ForEachField(Fn&& fn) {
  std::apply([&](const auto&... field) { (fn(field), ...); }, kFieldsOf<M>);
}

// ---------------------------------------------------------------------------------------------
// Type traits

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
struct Unwrapped {
  using type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> {
  using type = T;
};

// What UnmarshalModel does with a field of this (unwrapped) type.
enum class ModelShape { kNone, kInstance, kList, kMap, kListMap };

template <class T>
constexpr ModelShape ShapeOf() {
  if constexpr (Model<T>) {
    return ModelShape::kInstance;
  } else if constexpr (IsVector<T>::value) {
    return Model<typename T::value_type> ? ModelShape::kList : ModelShape::kNone;
  } else if constexpr (IsStringMap<T>::value) {
    using E = typename T::mapped_type;
    if constexpr (Model<E>) return ModelShape::kMap;
    if constexpr (IsVector<E>::value) {
      if constexpr (Model<typename E::value_type>) return ModelShape::kListMap;
    }
    return ModelShape::kNone;
  } else {
    return ModelShape::kNone;
  }
}

// Type names in decoding errors: the model's own name, "list of X" and "map of X".
template <class T>
std::string TypeName() {
  if constexpr (Model<T>) {
    return std::string(T::kTypeName);
  } else if constexpr (IsOptional<T>::value) {
    return TypeName<typename T::value_type>();
  } else if constexpr (IsVector<T>::value) {
    return "list of " + TypeName<typename T::value_type>();
  } else if constexpr (IsStringMap<T>::value) {
    return "map of " + TypeName<typename T::mapped_type>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "text";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "boolean";
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return "integer";
  } else if constexpr (std::is_same_v<T, double>) {
    return "number";
  } else if constexpr (std::is_same_v<T, platform::json::OwnedValue>) {
    return "JSON value";
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this field type");
  }
}

template <class T>
bool IsEmptyContainer(const T& value) {
  if constexpr (IsVector<T>::value || IsStringMap<T>::value) {
    return value.empty();
  } else {
    return false;
  }
}

inline Error Wrap(std::string_view propertyName, const std::string& typeName, const Error& cause) {
  std::string text = "error unmarshalling";
  if (!propertyName.empty()) {
    text += " property '";
    text += propertyName;
    text += "' as";
  }
  text += ' ';
  text += typeName;
  text += ": ";
  text += cause.Text();
  return Error(std::move(text));
}

inline constexpr std::string_view kRawMapForm = "JSON object";
inline constexpr std::string_view kRawListForm = "JSON array";

}  // namespace detail

// Models nest through lists (a concept derived from concepts, ...); a hostile answer could nest
// them deep enough to exhaust the stack, so decoding refuses absurd depths.
inline constexpr int kMaxModelDepth = 100;

namespace detail {

struct DepthGuard {
  static int& Depth() {
    thread_local int depth = 0;
    return depth;
  }
  DepthGuard() { ++Depth(); }
  ~DepthGuard() { --Depth(); }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool TooDeep() const { return Depth() > kMaxModelDepth; }
};

}  // namespace detail

namespace detail {

template <Model M>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::decay_t<decltype(kFieldsOf<M>)>>;

// Whether a model's JSON form holds the field: absent fields, empty lists and maps, and empty
// plain texts marked OmitEmptyText are left out; fields marked AlwaysWritten are written as null
// when absent.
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

// The model's field indexes in the order their members are written: by name, and for fields
// written under the same name, in declaration order (the last one written wins, as in a parsed object).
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
  // out when a later written field has the same name (the last one written wins, as in a parsed object).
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

// The fields of a decoded model that its JSON form holds.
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

}  // namespace detail

}  // namespace vexa::core
