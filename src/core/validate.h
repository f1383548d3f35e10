// Validation of request records against the rules declared in their field lists (model_fields.h).
// The one rule in use is "required": an optional field must be present, a plain text non-empty.
// Present nested models (single records, not lists or maps) are checked too, so that a missing
// field deep inside a record is reported with its path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/model_fields.h"
#include "platform/result.h"

namespace vexa::core {

namespace detail {

template <class T>
bool IsPresent(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value.has_value();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return !value.empty();
  } else if constexpr (IsVector<T>::value || IsStringMap<T>::value) {
    return !value.empty();
  } else {
    return true;
  }
}

template <Model M>
void CollectFailures(const M& model, const std::string& path, std::vector<std::string>& failures) {
  ForEachField<M>([&](const auto& field) {
    const auto& value = model.*(field.member);
    const std::string name = field.CodeName();
    if (field.Has(kRequired) && !IsPresent(value)) {
      failures.push_back("Key: '" + path + "." + name + "' Error:Field validation for '" + name +
                         "' failed on the 'required' tag");
    }
    using T = std::remove_cvref_t<decltype(value)>;
    if constexpr (IsOptional<T>::value) {
      if constexpr (Model<typename T::value_type>) {
        if (value) CollectFailures(*value, path + "." + name, failures);
      }
    } else if constexpr (Model<T>) {
      CollectFailures(value, path + "." + name, failures);
    }
  });
}

}  // namespace detail

// Checks the declared rules of `param`. A null record fails with "<paramName> cannot be nil";
// failed fields give "<paramName> failed validation:" and one line per field.
template <Model M>
[[nodiscard]] Result<void> ValidateStruct(const M* param, std::string_view paramName) {
  if (param == nullptr) return Fail(std::string(paramName) + " cannot be nil");
  std::vector<std::string> failures;
  detail::CollectFailures(*param, std::string(M::kTypeName), failures);
  if (failures.empty()) return {};
  std::string text(paramName);
  text += " failed validation:\n";
  for (std::size_t i = 0; i < failures.size(); ++i) {
    if (i > 0) text += '\n';
    text += failures[i];
  }
  return Fail(std::move(text));
}

template <Model M>
[[nodiscard]] Result<void> ValidateStruct(const M& param, std::string_view paramName) {
  return ValidateStruct(&param, paramName);
}

}  // namespace vexa::core
