// The service's models as records with field lists (platform/json/field_list.h), and the rules
// that every use of them shares: the names of types in messages, the shapes of model-valued
// fields, and the limit of nesting.
//
// A model is a record with a type name:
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
#include "platform/json/field_list.h"
#include "platform/result.h"

namespace vexa::core {

// The field vocabulary, shared with every record set of the program.
using platform::json::Field;
using platform::json::FieldFlag;
using platform::json::FieldName;
using platform::json::ForEachField;
using platform::json::kAlwaysWritten;
using platform::json::kFieldsOf;
using platform::json::kOmitEmptyText;
using platform::json::kRequired;

// A field read from the member `json` of an answer (or written to one of a request).
template <class M, class T>
constexpr Field<M, T> Member(std::string_view json, T M::*member) {
  return platform::json::MemberField(json, member);
}

// A field that only takes part in validation (request options that are not JSON members).
template <class M, class T>
constexpr Field<M, T> Param(std::string_view codeName, T M::*member) {
  return platform::json::ParamField(codeName, member);
}

template <class M>
concept Model = requires {
  { M::kTypeName } -> std::convertible_to<std::string_view>;
  M::Fields();
};

// ---------------------------------------------------------------------------------------------
// Type traits

namespace detail {

using platform::json::IsEmptyContainer;
using platform::json::IsOptional;
using platform::json::IsStringMap;
using platform::json::IsVector;
using platform::json::IsWritten;
using platform::json::IsWrittenValue;
using platform::json::kFieldCount;
using platform::json::Unwrapped;
using platform::json::WithField;
using platform::json::WriteOrder;
using platform::json::WriteRank;
using platform::json::WrittenFields;
using platform::json::WrittenOf;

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

}  // namespace vexa::core
