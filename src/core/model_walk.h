// The one walk over a parsed answer along a model's field list, and its uses: decoding models
// (UnmarshalModel, UnmarshalAs), checking an answer without keeping its models (CheckAnswer), and
// handing a model's form to a writer or builder straight from the answer (WalkForm, used by
// model_form.h).
//
// Decoding rules: a missing member leaves its field as it was; JSON null is the zero value of a
// plain field and absent for an optional one; a null element of a list of models, or a null entry
// of a map of models, is the empty model; null entries of a map of lists are skipped. The first
// failure ends the decoding, with the field's name and type around the cause.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model_fields.h"
#include "platform/json/document.h"

namespace vexa::core {

// A decoder of one model from an object of the answer; on failure it leaves the slot as it was.
template <class M>
using Unmarshaller = Result<void> (*)(const platform::json::Value& raw, std::optional<M>& result);

namespace detail {

using platform::json::Kind;
using platform::json::Value;

// The kind of a JSON value as decoding errors name it; numbers show their value.
inline std::string KindOf(Value value) {
  const platform::json::JsonType type = platform::json::TypeOf(value);
  std::string name(platform::json::TypeName(type, platform::json::kTypeWords));
  if (type == platform::json::JsonType::kNumber) name += " " + platform::json::ReferenceNumberText(value);
  return name;
}

inline Error Mismatch(Value value, const std::string& type) {
  return Error("expected " + type + " but found " + KindOf(value));
}

inline Error ExpectedRawInput(std::string_view expected, Value received) {
  return Error("expected 'rawInput' to be a " + std::string(expected) + " but was " + KindOf(received));
}

// Decodes one plain value (no models inside). JSON null is the zero value of T, except for
// optionals, where it means absent.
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
  } else if constexpr (std::is_same_v<T, platform::json::OwnedValue>) {
    out = platform::json::OwnedValue(value);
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
          return std::unexpected(Error("integer out of range: " + platform::json::ReferenceNumberText(value)));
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
        if (auto r = DecodePlain(member.value(), slot); !r) return r;
        map.emplace_hint(map.end(), std::string(member.key()), std::move(slot));
      }
      out = std::move(map);
    } else {
      static_assert(sizeof(T) == 0, "no JSON form for this field type");
    }
    return {};
  }
}

// A member read into a plain field: a missing one leaves the field as it was.
template <class T>
Result<void> DecodeMember(const Value* member, std::string_view propertyName, T& result) {
  if (member == nullptr) return {};
  if (auto r = DecodePlain(*member, result); !r) {
    return Fail("error unmarshalling property '" + std::string(propertyName) + "': " + r.error().Text());
  }
  return {};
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

// The walk: each field of M in declaration order, with the member it reads (nullptr when
// missing), stopping at the first failure. A plain field is decoded into `model` and then handed
// to onPlain(index, field, member); a model-valued field is handed to onModel(index, field,
// member, slot), which decides what becomes of the models inside.
template <Model M, class OnPlain, class OnModel>
Result<void> WalkFields(const Value& raw, M& model, OnPlain&& onPlain, OnModel&& onModel) {
  const DepthGuard guard;
  if (guard.TooDeep()) {
    return Fail("models nested deeper than " + std::to_string(kMaxModelDepth) + " levels");
  }
  return platform::json::VisitMembers(
      raw, model, [&](std::size_t at, const auto& field, const Value* member, auto& slot) -> Result<void> {
        using T = std::decay_t<decltype(slot)>;
        if constexpr (ShapeOf<typename Unwrapped<T>::type>() == ModelShape::kNone) {
          if (auto decoded = DecodeMember(member, field.json, slot); !decoded) return decoded;
          onPlain(at, field, member);
          return {};
        } else {
          static_assert(IsOptional<T>::value, "model-valued fields are optional");
          return onModel(at, field, member, slot);
        }
      });
}

// A null Unmarshaller stands for this one: a model's own field list, decoded in place.
template <Model M>
Result<void> DecodeFields(const Value& raw, M& model);

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// UnmarshalPrimitive: a field of a plain type (text, number, flag, generic JSON, list or map of
// those) read from the member `propertyName` of an object.

template <class T>
[[nodiscard]] Result<void> UnmarshalPrimitive(const platform::json::Value& rawInput, std::string_view propertyName,
                                              T& result) {
  if (propertyName.empty()) return Fail("the 'propertyName' parameter is required");
  return detail::DecodeMember(rawInput.Find(propertyName), propertyName, result);
}

// ---------------------------------------------------------------------------------------------
// UnmarshalModel: a model, a list of models, a map of models or a map of lists of models. An
// empty `propertyName` means rawInput itself is the value (an object, or an array for lists).

template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const platform::json::Value& rawInput, std::string_view propertyName,
                                          std::optional<M>& result, Unmarshaller<M> unmarshaller) {
  const std::string typeName = detail::TypeName<M>();
  auto input = detail::InputSource(rawInput, propertyName);
  if (!input) return std::unexpected(detail::Wrap(propertyName, typeName, input.error()));
  result.reset();
  if (*input == nullptr) return {};
  if constexpr (Model<M>) {
    if (unmarshaller == nullptr) {  // the field list's own decoding, straight into the slot
      if (auto r = detail::DecodeFields(**input, result.emplace()); !r) {
        result.reset();
        return std::unexpected(detail::Wrap(propertyName, typeName, r.error()));
      }
      return {};
    }
  }
  if (auto r = unmarshaller(**input, result); !r) {
    return std::unexpected(detail::Wrap(propertyName, typeName, r.error()));
  }
  return {};
}

namespace detail {

// Decodes the elements of an array into `list`, stopping at the first error.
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
    // On the heap: models nest through lists, and a large model on every level's stack adds up.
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

}  // namespace detail

template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const platform::json::Value& rawInput, std::string_view propertyName,
                                          std::optional<std::vector<M>>& result, Unmarshaller<M> unmarshaller) {
  using detail::Wrap;
  const std::string typeName = detail::TypeName<std::vector<M>>();
  const platform::json::Value* array = &rawInput;
  if (!propertyName.empty()) {
    if (!rawInput.IsObject()) {
      return std::unexpected(Wrap(propertyName, typeName, detail::ExpectedRawInput(detail::kRawMapForm, rawInput)));
    }
    const platform::json::Value* member = rawInput.Find(propertyName);
    if (member == nullptr || member->IsNull()) return {};
    if (!member->IsArray()) {
      return std::unexpected(
          Wrap(propertyName, typeName, detail::Mismatch(*member, std::string(detail::kRawListForm))));
    }
    array = member;
  } else if (!rawInput.IsArray()) {
    return std::unexpected(Wrap(propertyName, typeName, detail::ExpectedRawInput(detail::kRawListForm, rawInput)));
  }
  result.emplace();
  // A list checked and dropped element by element needs no room.
  if (unmarshaller != nullptr || !detail::DiscardingLists::On()) result->reserve(array->Size());
  if (auto r = detail::DecodeList(*array, *result, unmarshaller); !r) {
    return std::unexpected(Wrap(propertyName, typeName, r.error()));
  }
  return {};
}

template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const platform::json::Value& rawInput, std::string_view propertyName,
                                          std::optional<std::map<std::string, M>>& result,
                                          Unmarshaller<M> unmarshaller) {
  using detail::Wrap;
  static const platform::json::Value kEmptyObject = platform::json::Value::Object({});
  const std::string typeName = detail::TypeName<std::map<std::string, M>>();
  auto input = detail::InputSource(rawInput, propertyName);
  if (!input) return std::unexpected(Wrap(propertyName, typeName, input.error()));
  if (*input == nullptr) return {};
  result.emplace();
  for (const auto& member : (*input)->Members()) {
    if (!member.value().IsNull() && !member.value().IsObject()) {
      return std::unexpected(
          Wrap(propertyName, typeName, detail::Mismatch(member.value(), std::string(detail::kRawMapForm))));
    }
    auto slot = std::make_unique<std::optional<M>>();
    if (auto r = unmarshaller(member.value().IsNull() ? kEmptyObject : member.value(), *slot); !r) {
      return std::unexpected(Wrap(propertyName, typeName, r.error()));
    }
    if (*slot) {
      result->insert_or_assign(std::string(member.key()), std::move(**slot));
    } else {
      (*result)[std::string(member.key())] = M{};
    }
  }
  return {};
}

template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const platform::json::Value& rawInput, std::string_view propertyName,
                                          std::optional<std::map<std::string, std::vector<M>>>& result,
                                          Unmarshaller<M> unmarshaller) {
  using detail::Wrap;
  const std::string typeName = detail::TypeName<std::map<std::string, std::vector<M>>>();
  auto input = detail::InputSource(rawInput, propertyName);
  if (!input) return std::unexpected(Wrap(propertyName, typeName, input.error()));
  if (*input == nullptr) return {};
  result.emplace();
  for (const auto& member : (*input)->Members()) {
    if (member.value().IsNull()) continue;
    if (!member.value().IsArray()) {
      return std::unexpected(
          Wrap(propertyName, typeName, detail::Mismatch(member.value(), std::string(detail::kRawListForm))));
    }
    std::optional<std::vector<M>> list;
    if (auto r = UnmarshalModel(member.value(), {}, list, unmarshaller); !r) {
      return std::unexpected(Wrap(propertyName, typeName, r.error()));
    }
    result->insert_or_assign(std::string(member.key()), std::move(*list));
  }
  return {};
}

// As an Unmarshaller: a new instance decoded by the field list, stored into `result` only when
// every field decoded.
template <Model M>
[[nodiscard]] Result<void> DecodeModel(const platform::json::Value& raw, std::optional<M>& result) {
  // On the heap: models nest (a concept derived from concepts ...), and a large model on the
  // stack of every level would exhaust a small stack long before the depth limit.
  auto model = std::make_unique<M>();
  if (auto r = detail::DecodeFields(raw, *model); !r) return r;
  result = std::move(*model);
  return {};
}

namespace detail {

// Decodes a model-valued field: instances and lists straight into their slots, maps through
// DecodeModel.
template <class T>
Result<void> DecodeModelField(const Value& raw, std::string_view name, T& slot) {
  using U = typename Unwrapped<T>::type;
  constexpr ModelShape shape = ShapeOf<U>();
  if constexpr (shape == ModelShape::kInstance) {
    return UnmarshalModel<U>(raw, name, slot, nullptr);
  } else if constexpr (shape == ModelShape::kList) {
    return UnmarshalModel<typename U::value_type>(raw, name, slot, nullptr);
  } else if constexpr (shape == ModelShape::kMap) {
    using E = typename U::mapped_type;
    return UnmarshalModel<E>(raw, name, slot, &DecodeModel<E>);
  } else {
    using E = typename U::mapped_type::value_type;
    return UnmarshalModel<E>(raw, name, slot, &DecodeModel<E>);
  }
}

// Decodes the fields into a model in place (models inside are decoded into their slots too, so
// no model is moved or sits on the stack).
template <Model M>
Result<void> DecodeFields(const Value& raw, M& model) {
  return WalkFields(
      raw, model, [](std::size_t, const auto&, const Value*) {},
      [&raw](std::size_t, const auto& field, const Value*, auto& slot) {
        return DecodeModelField(raw, field.json, slot);
      });
}

}  // namespace detail

// Decodes a model from an object of a parsed document.
template <Model M>
[[nodiscard]] Result<void> UnmarshalAs(const platform::json::Value& raw, std::optional<M>& result) {
  if (!raw.IsObject()) {
    return std::unexpected(detail::Wrap({}, detail::TypeName<M>(), detail::ExpectedRawInput(detail::kRawMapForm, raw)));
  }
  return DecodeModel<M>(raw, result);
}

// Decodes the answer as the model decoder does for T (a model, or a map from name to model),
// keeping no list element once it is checked: the same errors in the same order, with one
// element of each list in memory at a time.
template <class T>
[[nodiscard]] Result<void> CheckAnswer(const platform::json::Value& raw) {
  detail::DiscardingLists discarding;
  std::optional<T> model;
  if constexpr (Model<T>) {
    return UnmarshalModel<T>(raw, {}, model, &DecodeModel<T>);
  } else {
    using M = typename T::mapped_type;
    return UnmarshalModel<M>(raw, {}, model, &DecodeModel<M>);
  }
}

// ---------------------------------------------------------------------------------------------
// A model's form straight from a checked answer: the same walk over the fields, without keeping
// the models. The events receive
//   BeginObject(raw) / Key / EndObject, BeginArray(raw) / EndArray, Null(), Leaf(decodedValue, raw)
// where `raw` is the answer's value that the container or leaf is made from. Members come in the
// order of the model's form (by name); only the plain fields of the model being written are
// decoded, for a moment.

namespace detail {

template <Model M, class Events>
void WalkForm(const Value& raw, Events& events);

// A model found in the answer: an object, or null / missing for the empty model.
template <Model M, class Events>
void WalkFormPresent(const Value* raw, Events& events) {
  static const Value kEmptyObject = Value::Object({});
  WalkForm<M>(raw == nullptr || raw->IsNull() ? kEmptyObject : *raw, events);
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
      if (!entry.value().IsNull()) return true;  // null entries are skipped
    }
    return false;
  }
}

template <class T, class Events>
void WalkModelField(const Value& member, Events& events) {
  using U = typename Unwrapped<T>::type;
  constexpr ModelShape shape = ShapeOf<U>();
  if constexpr (shape == ModelShape::kInstance) {
    WalkForm<U>(member, events);
  } else if constexpr (shape == ModelShape::kList) {
    events.BeginArray(member);
    for (const Value& element : member.Elements()) WalkFormPresent<typename U::value_type>(&element, events);
    events.EndArray();
  } else if constexpr (shape == ModelShape::kMap) {
    events.BeginObject(member);
    for (const auto& entry : member.Members()) {
      events.Key(entry.key());
      WalkFormPresent<typename U::mapped_type>(&entry.value(), events);
    }
    events.EndObject();
  } else {
    using E = typename U::mapped_type::value_type;
    events.BeginObject(member);
    for (const auto& entry : member.Members()) {
      if (entry.value().IsNull()) continue;
      events.Key(entry.key());
      events.BeginArray(entry.value());
      for (const Value& element : entry.value().Elements()) WalkFormPresent<E>(&element, events);
      events.EndArray();
    }
    events.EndObject();
  }
}

template <Model M, class Events>
void WalkForm(const Value& raw, Events& events) {
  constexpr std::size_t kCount = kFieldCount<M>;
  constexpr auto kSequence = std::make_index_sequence<kCount>();
  // The plain fields, decoded as the model decoder decodes them; model-valued ones stay empty.
  auto plain = std::make_unique<M>();
  WrittenFields<M> fields;
  std::array<const Value*, kCount> members{};
  std::size_t i = 0;
  ForEachField<M>([&](const auto& field) { fields.names[i++] = field.WriteName(); });
  // The answer was checked: the walk finds no failure.
  (void)WalkFields(
      raw, *plain,
      [&](std::size_t at, const auto& field, const Value* member) {
        members[at] = member;
        fields.written[at] = IsWritten(*plain, field);
      },
      [&](std::size_t at, const auto& field, const Value* member, auto& slot) -> Result<void> {
        using T = std::decay_t<decltype(slot)>;
        members[at] = member;
        fields.written[at] = ModelFieldPresent(member) ? ModelFieldFilled<T>(*member) : field.Has(kAlwaysWritten);
        return {};
      });
  events.BeginObject(raw);
  fields.ForEach([&](std::size_t index) {
    events.Key(fields.names[index]);
    WithField<M>(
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

}  // namespace detail

}  // namespace vexa::core
