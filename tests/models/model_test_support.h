// Helpers shared by the model tests: fixture loading and field-coverage walks.
#pragma once

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/model_form.h"
#include "core/model_walk.h"
#include "support/tree_values.h"

namespace vexa::testing {

inline nlohmann::json LoadJson(const std::string& relative) {
  std::ifstream in(std::string(VEXA_TEST_DATA_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << relative;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return nlohmann::json::parse(buffer.str());
}

// The decoders over small trees, as the tests write their input: the tree becomes a document
// that lives as long as the call.
template <class M>
Result<void> DecodeTree(Result<void> (*decoder)(const platform::json::Value&, std::optional<M>&),
                        const nlohmann::json& tree, std::optional<M>& out) {
  const platform::json::Document document = DocumentOf(tree);
  return decoder(document.root(), out);
}

namespace tree {

template <class T>
Result<void> UnmarshalPrimitive(const nlohmann::json& raw, std::string_view name, T& out) {
  const platform::json::Document document = DocumentOf(raw);
  return core::UnmarshalPrimitive(document.root(), name, out);
}

template <class M, class Unmarshaller>
Result<void> UnmarshalModel(const nlohmann::json& raw, std::string_view name, std::optional<M>& out,
                            Unmarshaller unmarshaller) {
  const platform::json::Document document = DocumentOf(raw);
  return core::UnmarshalModel(document.root(), name, out, unmarshaller);
}

template <class M>
Result<void> UnmarshalAs(const nlohmann::json& raw, std::optional<M>& out) {
  const platform::json::Document document = DocumentOf(raw);
  return core::UnmarshalAs(document.root(), out);
}

}  // namespace tree

// A value's printed form on one line, as the model writer writes it.
template <class T>
std::string TextOf(const T& value) {
  std::string text;
  platform::json::TextWriter writer(text, {});
  core::detail::WriteValue(writer, value);
  return text;
}

// A model's printed form as a tree (members in name order).
template <class T>
nlohmann::json FormOf(const T& value) {
  return nlohmann::json::parse(TextOf(value));
}

// Text of a failed result, or a marker when it succeeded.
template <class R>
std::string ErrorText(const R& result) {
  return result ? std::string("<no error>") : result.error().Text();
}

namespace detail {
template <class T>
struct IsOpt : std::false_type {};
template <class T>
struct IsOpt<std::optional<T>> : std::true_type {};
template <class T>
struct IsVec : std::false_type {};
template <class T>
struct IsVec<std::vector<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class T>
struct IsMap<std::map<std::string, T>> : std::true_type {};
}  // namespace detail

// Collects "Model.member" for every declared field of M and of the models its fields hold.
template <class T>
void DeclaredFields(std::set<std::string>& out) {
  if constexpr (core::Model<T>) {
    const std::string prefix = std::string(T::kTypeName) + ".";
    if (out.contains(prefix)) return;  // recursive models (derivedFrom)
    out.insert(prefix);
    core::ForEachField<T>([&](const auto& field) {
      out.insert(prefix + std::string(field.json));
      using V = typename std::remove_cvref_t<decltype(field)>::ValueType;
      DeclaredFields<V>(out);
    });
  } else if constexpr (detail::IsOpt<T>::value || detail::IsVec<T>::value) {
    DeclaredFields<typename T::value_type>(out);
  } else if constexpr (detail::IsMap<T>::value) {
    DeclaredFields<typename T::mapped_type>(out);
  }
}

// Collects "Model.member" for every field that holds a value (non-empty for lists, maps and
// plain texts) somewhere in `value`.
template <class T>
void PresentFields(const T& value, std::set<std::string>& out) {
  if constexpr (core::Model<T>) {
    const std::string prefix = std::string(T::kTypeName) + ".";
    out.insert(prefix);
    core::ForEachField<T>([&](const auto& field) {
      const auto& member = value.*(field.member);
      using V = std::remove_cvref_t<decltype(member)>;
      bool present = true;
      if constexpr (detail::IsOpt<V>::value) {
        present = member.has_value();
        if constexpr (detail::IsVec<typename V::value_type>::value || detail::IsMap<typename V::value_type>::value) {
          present = present && !member->empty();
        }
      } else if constexpr (std::is_same_v<V, std::string>) {
        present = !member.empty();
      }
      if (present) out.insert(prefix + std::string(field.json));
      PresentFields(member, out);
    });
  } else if constexpr (detail::IsOpt<T>::value) {
    if (value) PresentFields(*value, out);
  } else if constexpr (detail::IsVec<T>::value) {
    for (const auto& element : value) PresentFields(element, out);
  } else if constexpr (detail::IsMap<T>::value) {
    for (const auto& [key, element] : value) PresentFields(element, out);
  }
}

}  // namespace vexa::testing
