// Model decoding from the compact document (platform/json/document.h), driven by the same field
// lists as the tree decoder in unmarshal.h, with the same rules and the same error texts.
//
// Free-form members (nlohmann::json fields) are still trees: their values are converted, which
// is cheap because they are small parts of an answer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/unmarshal.h"
#include "platform/json/document.h"

namespace vexa::core {

namespace detail::value {

using platform::json::Kind;
using platform::json::Value;

// The value as a tree, without recursion (free-form members can nest as deep as the parser
// allows).
inline nlohmann::json ToTree(Value root) {
  const auto scalar = [](Value v) -> nlohmann::json {
    switch (v.kind()) {
      case Kind::kNull:
        return nullptr;
      case Kind::kBool:
        return v.AsBool();
      case Kind::kInt:
        return v.AsInt();
      case Kind::kUint:
        return v.AsUint();
      case Kind::kDouble:
        return v.AsDouble();
      case Kind::kString:
        return std::string(v.AsString());
      case Kind::kArray:
        return nlohmann::json::array();
      case Kind::kObject:
        return nlohmann::json::object();
    }
    return nullptr;
  };
  nlohmann::json out = scalar(root);
  struct Open {
    Value from;
    nlohmann::json* to;
    std::size_t next;
  };
  std::vector<Open> open;
  if (root.IsArray() || root.IsObject()) open.push_back({root, &out, 0});
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.from.Size()) {
      open.pop_back();
      continue;
    }
    const std::size_t i = top.next++;
    nlohmann::json* slot = nullptr;
    Value child;
    if (top.from.IsArray()) {
      child = top.from.Elements()[i];
      top.to->push_back(scalar(child));
      slot = &top.to->back();
    } else {
      const auto& member = top.from.Members()[i];
      child = member.value;
      slot = &((*top.to)[std::string(member.key)] = scalar(child));
    }
    if (child.IsArray() || child.IsObject()) open.push_back({child, slot, 0});
  }
  return out;
}

// As KindOf in unmarshal.h; numbers are shown as the tree writes them.
inline std::string KindOf(Value value) {
  const platform::json::JsonType type = platform::json::TypeOf(value);
  std::string name(platform::json::TypeName(type, platform::json::kTypeWords));
  if (type == platform::json::JsonType::kNumber) name += " " + ToTree(value).dump();
  return name;
}

inline Error Mismatch(Value value, const std::string& type) {
  return Error("expected " + type + " but found " + KindOf(value));
}

inline Error ExpectedRawInput(std::string_view expected, Value received) {
  return Error("expected 'rawInput' to be a " + std::string(expected) + " but was " + KindOf(received));
}

template <class T>
Result<void> DecodePlain(Value value, T& out) {
  if constexpr (IsOptional<T>::value) {
    if (value.IsNull()) {
      out.reset();
      return {};
    }
    typename T::value_type inner{};
    if (auto r = DecodePlain(value, inner); !r) return r;
    out = std::move(inner);
    return {};
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    out = ToTree(value);
    return {};
  } else {
    if (value.IsNull()) {
      out = T{};
      return {};
    }
    if constexpr (std::is_same_v<T, std::string>) {
      if (!value.IsString()) return std::unexpected(Mismatch(value, "text"));
      out = std::string(value.AsString());
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!value.IsBool()) return std::unexpected(Mismatch(value, "boolean"));
      out = value.AsBool();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      // Only numbers written without fraction or exponent are integers.
      if (value.kind() == Kind::kInt) {
        out = value.AsInt();
      } else if (value.kind() == Kind::kUint) {
        if (value.AsUint() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          return std::unexpected(Error("integer out of range: " + ToTree(value).dump()));
        }
        out = static_cast<std::int64_t>(value.AsUint());
      } else {
        return std::unexpected(Mismatch(value, "integer"));
      }
    } else if constexpr (std::is_same_v<T, double>) {
      if (!value.IsNumber()) return std::unexpected(Mismatch(value, "number"));
      out = value.AsDouble();
    } else if constexpr (IsVector<T>::value) {
      if (!value.IsArray()) return std::unexpected(Mismatch(value, TypeName<T>()));
      T list;
      list.reserve(value.Size());
      for (const Value element : value.Elements()) {
        auto& slot = list.emplace_back();
        if (auto r = DecodePlain(element, slot); !r) return r;
      }
      out = std::move(list);
    } else if constexpr (IsStringMap<T>::value) {
      if (!value.IsObject()) return std::unexpected(Mismatch(value, TypeName<T>()));
      T map;
      for (const auto& member : value.Members()) {
        typename T::mapped_type slot{};
        if (auto r = DecodePlain(member.value, slot); !r) return r;
        map.emplace_hint(map.end(), std::string(member.key), std::move(slot));
      }
      out = std::move(map);
    } else {
      static_assert(sizeof(T) == 0, "no JSON form for this field type");
    }
    return {};
  }
}

// The object to decode, nullptr for no input.
inline Result<const Value*> InputSource(const Value& rawInput, std::string_view propertyName) {
  if (!rawInput.IsObject()) return std::unexpected(ExpectedRawInput(kRawMapForm, rawInput));
  if (propertyName.empty()) return &rawInput;
  const Value* member = rawInput.Find(propertyName);
  if (member == nullptr || member->IsNull()) return nullptr;
  if (!member->IsObject()) return std::unexpected(Mismatch(*member, std::string(kRawMapForm)));
  return member;
}

template <class M>
using Unmarshaller = Result<void> (*)(const Value& raw, std::optional<M>& result);

// While one lives (on this thread), lists of models decoded with their own field lists keep none
// of their elements: each is decoded, checked and dropped. For checking a large answer without
// holding its models.
class DiscardingLists {
 public:
  DiscardingLists() : was_(On()) { On() = true; }
  ~DiscardingLists() { On() = was_; }
  DiscardingLists(const DiscardingLists&) = delete;
  DiscardingLists& operator=(const DiscardingLists&) = delete;
  static bool& On() {
    thread_local bool on = false;
    return on;
  }

 private:
  bool was_;
};

// A null Unmarshaller stands for this one: a model's own field list, decoded in place.
template <Model M>
Result<void> DecodeFields(const Value& raw, M& model);

template <class T>
Result<void> UnmarshalPrimitive(const Value& rawInput, std::string_view propertyName, T& result) {
  if (propertyName.empty()) return Fail("the 'propertyName' parameter is required");
  const Value* member = rawInput.Find(propertyName);
  if (member == nullptr) return {};
  if (auto r = DecodePlain(*member, result); !r) {
    return Fail("error unmarshalling property '" + std::string(propertyName) + "': " + r.error().Text());
  }
  return {};
}

template <class M>
Result<void> UnmarshalModel(const Value& rawInput, std::string_view propertyName, std::optional<M>& result,
                            Unmarshaller<M> unmarshaller) {
  const std::string typeName = TypeName<M>();
  auto input = InputSource(rawInput, propertyName);
  if (!input) return std::unexpected(Wrap(propertyName, typeName, input.error()));
  result.reset();
  if (*input == nullptr) return {};
  if constexpr (Model<M>) {
    if (unmarshaller == nullptr) {  // the field list's own decoding, straight into the slot
      if (auto r = DecodeFields(**input, result.emplace()); !r) {
        result.reset();
        return std::unexpected(Wrap(propertyName, typeName, r.error()));
      }
      return {};
    }
  }
  if (auto r = unmarshaller(**input, result); !r) {
    return std::unexpected(Wrap(propertyName, typeName, r.error()));
  }
  return {};
}

template <class M>
Result<void> DecodeList(Value array, std::vector<M>& list, Unmarshaller<M> unmarshaller) {
  static const Value kEmptyObject = Value::Object({});
  for (const Value& element : array.Elements()) {
    if (!element.IsNull() && !element.IsObject()) {
      return std::unexpected(Mismatch(element, std::string(kRawMapForm)));
    }
    if constexpr (Model<M>) {
      if (unmarshaller == nullptr && DiscardingLists::On()) {
        auto scratch = std::make_unique<M>();  // on the heap: models nest through lists
        if (element.IsNull()) continue;
        if (auto r = DecodeFields(element, *scratch); !r) return r;
        continue;
      }
      if (unmarshaller == nullptr) {  // the field list's own decoding, straight into the list
        M& slot = list.emplace_back();
        if (element.IsNull()) continue;  // a null element is the empty model
        if (auto r = DecodeFields(element, slot); !r) return r;
        continue;
      }
    }
    // On the heap, as in the tree decoder: models nest through lists.
    auto slot = std::make_unique<std::optional<M>>();
    if (auto r = unmarshaller(element.IsNull() ? kEmptyObject : element, *slot); !r) return r;
    if (*slot) {
      list.push_back(std::move(**slot));
    } else {
      list.emplace_back();
    }
  }
  return {};
}

template <class M>
Result<void> UnmarshalModel(const Value& rawInput, std::string_view propertyName, std::optional<std::vector<M>>& result,
                            Unmarshaller<M> unmarshaller) {
  const std::string typeName = TypeName<std::vector<M>>();
  const Value* array = &rawInput;
  if (!propertyName.empty()) {
    if (!rawInput.IsObject()) {
      return std::unexpected(Wrap(propertyName, typeName, ExpectedRawInput(kRawMapForm, rawInput)));
    }
    const Value* member = rawInput.Find(propertyName);
    if (member == nullptr || member->IsNull()) return {};
    if (!member->IsArray()) {
      return std::unexpected(Wrap(propertyName, typeName, Mismatch(*member, std::string(kRawListForm))));
    }
    array = member;
  } else if (!rawInput.IsArray()) {
    return std::unexpected(Wrap(propertyName, typeName, ExpectedRawInput(kRawListForm, rawInput)));
  }
  result.emplace();
  result->reserve(array->Size());
  if (auto r = DecodeList(*array, *result, unmarshaller); !r) {
    return std::unexpected(Wrap(propertyName, typeName, r.error()));
  }
  return {};
}

template <class M>
Result<void> UnmarshalModel(const Value& rawInput, std::string_view propertyName,
                            std::optional<std::map<std::string, M>>& result, Unmarshaller<M> unmarshaller) {
  static const Value kEmptyObject = Value::Object({});
  const std::string typeName = TypeName<std::map<std::string, M>>();
  auto input = InputSource(rawInput, propertyName);
  if (!input) return std::unexpected(Wrap(propertyName, typeName, input.error()));
  if (*input == nullptr) return {};
  result.emplace();
  for (const auto& member : (*input)->Members()) {
    if (!member.value.IsNull() && !member.value.IsObject()) {
      return std::unexpected(Wrap(propertyName, typeName, Mismatch(member.value, std::string(kRawMapForm))));
    }
    auto slot = std::make_unique<std::optional<M>>();
    if (auto r = unmarshaller(member.value.IsNull() ? kEmptyObject : member.value, *slot); !r) {
      return std::unexpected(Wrap(propertyName, typeName, r.error()));
    }
    if (*slot) {
      result->insert_or_assign(std::string(member.key), std::move(**slot));
    } else {
      (*result)[std::string(member.key)] = M{};
    }
  }
  return {};
}

template <class M>
Result<void> UnmarshalModel(const Value& rawInput, std::string_view propertyName,
                            std::optional<std::map<std::string, std::vector<M>>>& result,
                            Unmarshaller<M> unmarshaller) {
  const std::string typeName = TypeName<std::map<std::string, std::vector<M>>>();
  auto input = InputSource(rawInput, propertyName);
  if (!input) return std::unexpected(Wrap(propertyName, typeName, input.error()));
  if (*input == nullptr) return {};
  result.emplace();
  for (const auto& member : (*input)->Members()) {
    if (member.value.IsNull()) continue;
    if (!member.value.IsArray()) {
      return std::unexpected(Wrap(propertyName, typeName, Mismatch(member.value, std::string(kRawListForm))));
    }
    std::optional<std::vector<M>> list;
    if (auto r = UnmarshalModel(member.value, {}, list, unmarshaller); !r) {
      return std::unexpected(Wrap(propertyName, typeName, r.error()));
    }
    result->insert_or_assign(std::string(member.key), std::move(*list));
  }
  return {};
}

template <Model M>
Result<void> DecodeModel(const Value& raw, std::optional<M>& result);

template <class M, class T>
Result<void> DecodeField(const Value& raw, M& model, const Field<M, T>& field) {
  if (field.json.empty()) return {};
  T& slot = model.*(field.member);
  using U = typename Unwrapped<T>::type;
  constexpr ModelShape shape = ShapeOf<U>();
  if constexpr (shape == ModelShape::kNone) {
    return UnmarshalPrimitive(raw, field.json, slot);
  } else {
    static_assert(IsOptional<T>::value, "model-valued fields are optional");
    if constexpr (shape == ModelShape::kInstance) {
      return UnmarshalModel<U>(raw, field.json, slot, nullptr);
    } else if constexpr (shape == ModelShape::kList) {
      using E = typename U::value_type;
      return UnmarshalModel<E>(raw, field.json, slot, nullptr);
    } else if constexpr (shape == ModelShape::kMap) {
      using E = typename U::mapped_type;
      return UnmarshalModel<E>(raw, field.json, slot, &DecodeModel<E>);
    } else {
      using E = typename U::mapped_type::value_type;
      return UnmarshalModel<E>(raw, field.json, slot, &DecodeModel<E>);
    }
  }
}

// Decodes the fields into a model in place (models inside are decoded into their slots too, so
// no model is moved or sits on the stack).
template <Model M>
Result<void> DecodeFields(const Value& raw, M& model) {
  const DepthGuard guard;
  if (guard.TooDeep()) {
    return Fail("models nested deeper than " + std::to_string(kMaxModelDepth) + " levels");
  }
  Result<void> status;
  ForEachField<M>([&](const auto& field) {
    if (status) status = DecodeField(raw, model, field);  // stops at the first failure
  });
  return status;
}

// As an Unmarshaller: the result is set only when the whole model decodes.
template <Model M>
Result<void> DecodeModel(const Value& raw, std::optional<M>& result) {
  // On the heap, as in the tree decoder: a large model on every level's stack adds up.
  auto model = std::make_unique<M>();
  if (auto r = DecodeFields(raw, *model); !r) return r;
  result = std::move(*model);
  return {};
}

}  // namespace detail::value

// Decodes a model from a value of a parsed document, as UnmarshalAs does from a tree.
template <Model M>
[[nodiscard]] Result<void> UnmarshalAs(const platform::json::Value& raw, std::optional<M>& result) {
  if (!raw.IsObject()) {
    return std::unexpected(
        detail::Wrap({}, detail::TypeName<M>(), detail::value::ExpectedRawInput(detail::kRawMapForm, raw)));
  }
  return detail::value::DecodeModel<M>(raw, result);
}

}  // namespace vexa::core
