// Model decoding and encoding, driven by one field list per model.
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
// DecodeModel, EncodeModel and ValidateStruct (validate.h) walk that list. The "raw property map"
// of a model is the nlohmann::json object holding its members; decoding never copies the answer
// beyond the values stored in the models.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json/json.h"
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
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return "JSON value";
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this field type");
  }
}

// The kind of a JSON value as decoding errors name it; numbers show their value.
inline std::string KindOf(const nlohmann::json& value) {
  const platform::json::JsonType type = platform::json::TypeOf(value);
  std::string name(platform::json::TypeName(type, platform::json::kTypeWords));
  if (type == platform::json::JsonType::kNumber) name += " " + value.dump();
  return name;
}

inline Error Mismatch(const nlohmann::json& value, const std::string& type) {
  return Error("expected " + type + " but found " + KindOf(value));
}

// Decodes one plain value (no models inside). JSON null is the zero value of T, except for
// optionals, where it means absent.
template <class T>
Result<void> DecodePlain(const nlohmann::json& value, T& out) {
  using nlohmann::json;
  if constexpr (IsOptional<T>::value) {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    typename T::value_type inner{};
    if (auto r = DecodePlain(value, inner); !r) return r;
    out = std::move(inner);
    return {};
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    out = platform::json::Copy(value);  // generic values may nest deep: no recursion per level
    return {};
  } else {
    if (value.is_null()) {
      out = T{};
      return {};
    }
    if constexpr (std::is_same_v<T, std::string>) {
      if (!value.is_string()) return std::unexpected(Mismatch(value, "text"));
      out = value.template get_ref<const json::string_t&>();
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!value.is_boolean()) return std::unexpected(Mismatch(value, "boolean"));
      out = value.template get<bool>();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      // Only numbers written without fraction or exponent are integers: the parser keeps those
      // as integer kinds and everything else as a double.
      if (value.is_number_integer() && !value.is_number_unsigned()) {
        out = value.template get<std::int64_t>();
      } else if (value.is_number_unsigned()) {
        const auto u = value.template get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          return std::unexpected(Error("integer out of range: " + value.dump()));
        }
        out = static_cast<std::int64_t>(u);
      } else {
        return std::unexpected(Mismatch(value, "integer"));
      }
    } else if constexpr (std::is_same_v<T, double>) {
      if (!value.is_number()) return std::unexpected(Mismatch(value, "number"));
      out = value.template get<double>();
    } else if constexpr (IsVector<T>::value) {
      if (!value.is_array()) return std::unexpected(Mismatch(value, TypeName<T>()));
      T list;
      list.reserve(value.size());
      for (const auto& element : value) {
        auto& slot = list.emplace_back();
        if (auto r = DecodePlain(element, slot); !r) return r;
      }
      out = std::move(list);
    } else if constexpr (IsStringMap<T>::value) {
      if (!value.is_object()) return std::unexpected(Mismatch(value, TypeName<T>()));
      T map;
      for (const auto& [key, element] : value.template get_ref<const json::object_t&>()) {
        typename T::mapped_type slot{};
        if (auto r = DecodePlain(element, slot); !r) return r;
        map.emplace(key, std::move(slot));
      }
      out = std::move(map);
    } else {
      static_assert(sizeof(T) == 0, "no JSON form for this field type");
    }
    return {};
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

inline Error ExpectedRawInput(std::string_view expected, const nlohmann::json& received) {
  return Error("expected 'rawInput' to be a " + std::string(expected) + " but was " + KindOf(received));
}

inline constexpr std::string_view kRawMapForm = "JSON object";
inline constexpr std::string_view kRawListForm = "JSON array";

// The shared "input source" step: the object to decode, nullptr for no input.
inline Result<const nlohmann::json*> InputSource(const nlohmann::json& rawInput, std::string_view propertyName) {
  if (!rawInput.is_object()) return std::unexpected(ExpectedRawInput(kRawMapForm, rawInput));
  if (propertyName.empty()) return &rawInput;
  const auto it = rawInput.find(propertyName);
  if (it == rawInput.end() || it->is_null()) return nullptr;
  if (!it->is_object()) return std::unexpected(Mismatch(*it, std::string(kRawMapForm)));
  return &*it;
}

}  // namespace detail

// An unmarshaller decodes one raw property map into a model slot; on failure it leaves the slot
// as it was.
template <class M>
using Unmarshaller = Result<void> (*)(const nlohmann::json& raw, std::optional<M>& result);

// ---------------------------------------------------------------------------------------------
// UnmarshalPrimitive: a field of a plain type (text, number, flag, generic JSON, list or map of
// those) read from the member `propertyName` of the raw property map.

template <class T>
[[nodiscard]] Result<void> UnmarshalPrimitive(const nlohmann::json& rawInput, std::string_view propertyName,
                                              T& result) {
  if (propertyName.empty()) return Fail("the 'propertyName' parameter is required");
  if (!rawInput.is_object()) return {};
  const auto it = rawInput.find(propertyName);
  if (it == rawInput.end()) return {};
  if (auto r = detail::DecodePlain(*it, result); !r) {
    return Fail("error unmarshalling property '" + std::string(propertyName) + "': " + r.error().Text());
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// UnmarshalModel: a model, a list of models, a map of models or a map of lists of models. An
// empty `propertyName` means rawInput itself is the value (an object, or an array for lists).

// Instance decoder.
template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const nlohmann::json& rawInput, std::string_view propertyName,
                                          std::optional<M>& result, Unmarshaller<M> unmarshaller) {
  const std::string typeName = detail::TypeName<M>();
  auto input = detail::InputSource(rawInput, propertyName);
  if (!input) return std::unexpected(detail::Wrap(propertyName, typeName, input.error()));
  result.reset();
  if (*input == nullptr) return {};
  if (auto r = unmarshaller(**input, result); !r) {
    return std::unexpected(detail::Wrap(propertyName, typeName, r.error()));
  }
  return {};
}

namespace detail {

// Decodes the elements of a JSON array into `list`, stopping at the first error.
template <class M>
Result<void> DecodeList(const nlohmann::json& array, std::vector<M>& list, Unmarshaller<M> unmarshaller) {
  static const nlohmann::json kEmptyObject = nlohmann::json::object();
  for (const auto& element : array) {
    if (!element.is_null() && !element.is_object()) {
      return std::unexpected(Mismatch(element, std::string(kRawMapForm)));
    }
    // Models can be large and nest through lists: on the heap, a level of nesting costs little
    // stack.
    auto slot = std::make_unique<std::optional<M>>();
    if (auto r = unmarshaller(element.is_null() ? kEmptyObject : element, *slot); !r) return r;
    if (*slot) {
      list.push_back(std::move(**slot));
    } else {
      list.emplace_back();
    }
  }
  return {};
}

}  // namespace detail

// List decoder.
template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const nlohmann::json& rawInput, std::string_view propertyName,
                                          std::optional<std::vector<M>>& result, Unmarshaller<M> unmarshaller) {
  const std::string typeName = detail::TypeName<std::vector<M>>();
  const nlohmann::json* array = &rawInput;
  if (!propertyName.empty()) {
    if (!rawInput.is_object()) {
      return std::unexpected(
          detail::Wrap(propertyName, typeName, detail::ExpectedRawInput(detail::kRawMapForm, rawInput)));
    }
    const auto it = rawInput.find(propertyName);
    if (it == rawInput.end() || it->is_null()) return {};
    if (!it->is_array()) {
      return std::unexpected(
          detail::Wrap(propertyName, typeName, detail::Mismatch(*it, std::string(detail::kRawListForm))));
    }
    array = &*it;
  } else if (!rawInput.is_array()) {
    return std::unexpected(
        detail::Wrap(propertyName, typeName, detail::ExpectedRawInput(detail::kRawListForm, rawInput)));
  }
  result.emplace();
  result->reserve(array->size());
  if (auto r = detail::DecodeList(*array, *result, unmarshaller); !r) {
    return std::unexpected(detail::Wrap(propertyName, typeName, r.error()));
  }
  return {};
}

// Map decoder.
template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const nlohmann::json& rawInput, std::string_view propertyName,
                                          std::optional<std::map<std::string, M>>& result,
                                          Unmarshaller<M> unmarshaller) {
  static const nlohmann::json kEmptyObject = nlohmann::json::object();
  const std::string typeName = detail::TypeName<std::map<std::string, M>>();
  auto input = detail::InputSource(rawInput, propertyName);
  if (!input) return std::unexpected(detail::Wrap(propertyName, typeName, input.error()));
  if (*input == nullptr) return {};
  result.emplace();
  for (const auto& [key, member] : (*input)->get_ref<const nlohmann::json::object_t&>()) {
    if (!member.is_null() && !member.is_object()) {
      return std::unexpected(
          detail::Wrap(propertyName, typeName, detail::Mismatch(member, std::string(detail::kRawMapForm))));
    }
    auto slot = std::make_unique<std::optional<M>>();
    if (auto r = unmarshaller(member.is_null() ? kEmptyObject : member, *slot); !r) {
      return std::unexpected(detail::Wrap(propertyName, typeName, r.error()));
    }
    if (*slot) {
      result->insert_or_assign(key, std::move(**slot));
    } else {
      (*result)[key] = M{};
    }
  }
  return {};
}

// List-map decoder.
template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const nlohmann::json& rawInput, std::string_view propertyName,
                                          std::optional<std::map<std::string, std::vector<M>>>& result,
                                          Unmarshaller<M> unmarshaller) {
  const std::string typeName = detail::TypeName<std::map<std::string, std::vector<M>>>();
  auto input = detail::InputSource(rawInput, propertyName);
  if (!input) return std::unexpected(detail::Wrap(propertyName, typeName, input.error()));
  if (*input == nullptr) return {};
  result.emplace();
  for (const auto& [key, member] : (*input)->get_ref<const nlohmann::json::object_t&>()) {
    if (member.is_null()) continue;
    if (!member.is_array()) {
      return std::unexpected(
          detail::Wrap(propertyName, typeName, detail::Mismatch(member, std::string(detail::kRawListForm))));
    }
    std::optional<std::vector<M>> list;
    if (auto r = UnmarshalModel(member, {}, list, unmarshaller); !r) {
      return std::unexpected(detail::Wrap(propertyName, typeName, r.error()));
    }
    result->insert_or_assign(key, std::move(*list));
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// The model decoder derived from the field list: a new instance, each field read from its member
// in declaration order, stored into `result` only when every field decoded.

template <Model M>
[[nodiscard]] Result<void> DecodeModel(const nlohmann::json& raw, std::optional<M>& result);

namespace detail {

template <class M, class T>
Result<void> DecodeField(const nlohmann::json& raw, M& model, const Field<M, T>& field) {
  if (field.json.empty()) return {};
  T& slot = model.*(field.member);
  using U = typename Unwrapped<T>::type;
  constexpr ModelShape shape = ShapeOf<U>();
  if constexpr (shape == ModelShape::kNone) {
    return UnmarshalPrimitive(raw, field.json, slot);
  } else {
    static_assert(IsOptional<T>::value, "model-valued fields are optional");
    if constexpr (shape == ModelShape::kInstance) {
      return UnmarshalModel<U>(raw, field.json, slot, &DecodeModel<U>);
    } else if constexpr (shape == ModelShape::kList) {
      using E = typename U::value_type;
      return UnmarshalModel<E>(raw, field.json, slot, &DecodeModel<E>);
    } else if constexpr (shape == ModelShape::kMap) {
      using E = typename U::mapped_type;
      return UnmarshalModel<E>(raw, field.json, slot, &DecodeModel<E>);
    } else {
      using E = typename U::mapped_type::value_type;
      return UnmarshalModel<E>(raw, field.json, slot, &DecodeModel<E>);
    }
  }
}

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

template <Model M>
Result<void> DecodeModel(const nlohmann::json& raw, std::optional<M>& result) {
  const detail::DepthGuard guard;
  if (guard.TooDeep()) {
    return Fail("models nested deeper than " + std::to_string(kMaxModelDepth) + " levels");
  }
  // On the heap: models nest (a concept derived from concepts ...), and a large model on the
  // stack of every level would exhaust a small stack long before the depth limit.
  auto model = std::make_unique<M>();
  Result<void> status;
  ForEachField<M>([&](const auto& field) {
    if (status) status = detail::DecodeField(raw, *model, field);  // stops at the first failure
  });
  if (!status) return status;
  result = std::move(*model);
  return {};
}

// Decoding entry for callers that hold a whole JSON value: nlohmann's own exceptions (which the
// decoders do not expect to raise) are turned into an error rather than escaping.
template <Model M>
[[nodiscard]] Result<void> UnmarshalAs(const nlohmann::json& raw, std::optional<M>& result) {
  try {
    if (!raw.is_object()) {
      return std::unexpected(
          detail::Wrap({}, detail::TypeName<M>(), detail::ExpectedRawInput(detail::kRawMapForm, raw)));
    }
    return DecodeModel<M>(raw, result);
  } catch (const nlohmann::json::exception& e) {
    return Fail(std::string("error unmarshalling ") + std::string(M::kTypeName) + ": " + e.what());
  }
}

// ---------------------------------------------------------------------------------------------
// Encoding: absent fields, empty lists and maps, and empty plain texts marked OmitEmptyText are
// left out; fields marked AlwaysWritten are written as null when absent.

// The JSON form of a model in the value type J: nlohmann::json keeps members in name order
// (printed output), nlohmann::ordered_json in the order of the model's field list (request
// bodies, which the service reads in the model's own order).
template <class J, Model M>
J EncodeModelAs(const M& model);

template <Model M>
nlohmann::json EncodeModel(const M& model) {
  return EncodeModelAs<nlohmann::json>(model);
}

namespace detail {

template <class J, class T>
J EncodeValue(const T& value) {
  if constexpr (Model<T>) {
    return EncodeModelAs<J>(value);
  } else if constexpr (IsOptional<T>::value) {
    return value ? EncodeValue<J>(*value) : J();
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    if constexpr (std::is_same_v<J, nlohmann::json>) {
      return platform::json::Copy(value);
    } else {
      return J(value);
    }
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> ||
                       std::is_same_v<T, double>) {
    return J(value);
  } else if constexpr (IsVector<T>::value) {
    J array = J::array();
    array.template get_ref<typename J::array_t&>().reserve(value.size());
    for (const auto& element : value) array.push_back(EncodeValue<J>(element));
    return array;
  } else if constexpr (IsStringMap<T>::value) {
    J object = J::object();
    for (const auto& [key, element] : value) object[key] = EncodeValue<J>(element);
    return object;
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

template <class J, class M, class T>
void EncodeField(J& out, const M& model, const Field<M, T>& field) {
  if (field.json.empty()) return;
  const T& value = model.*(field.member);
  const std::string name(field.WriteName());
  if constexpr (IsOptional<T>::value) {
    if (!value) {
      if (field.Has(kAlwaysWritten)) out[name] = J();
      return;
    }
    if (IsEmptyContainer(*value)) return;
  } else {
    if (IsEmptyContainer(value)) return;
    if constexpr (std::is_same_v<T, std::string>) {
      if (value.empty() && field.Has(kOmitEmptyText)) return;
    }
  }
  out[name] = EncodeValue<J>(value);
}

}  // namespace detail

template <class J, Model M>
J EncodeModelAs(const M& model) {
  J out = J::object();
  ForEachField<M>([&](const auto& field) { detail::EncodeField(out, model, field); });
  return out;
}

}  // namespace vexa::core
