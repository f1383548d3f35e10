// The one walk over a parsed answer along a model's field list, and the sinks it feeds:
//
//   DecodeSink        decodes models (DecodeModel, UnmarshalAs), keeping them in their slots
//   UnmarshallerSink  hands each model to a given decoder (UnmarshalModel)
//   FormSink          builds the model's printed form as a document value while it checks the
//                     answer by the decoder's rules (BuildForm), keeping no model
//
// The walk goes over the fields in the order of the field list, so every sink meets a failure
// where the decoder meets it: the first one ends the walk, with the field's name and type around
// the cause. Decoding rules: a missing member leaves its field as it was; JSON null is the zero
// value of a plain field and absent for an optional one; a null element of a list of models, or
// a null entry of a map of models, is the empty model; null entries of a map of lists are
// skipped.
#pragma once

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model_fields.h"
#include "platform/json/document.h"
#include "platform/json/document_builder.h"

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

inline const Value& EmptyObject() {
  static const Value kEmptyObject = Value::Object({});
  return kEmptyObject;
}

// The walk over one model M: its fields in the order of the field list, each handed to the sink
// with the member it reads: a plain one to decode as DecodeMember does, a model-valued one to walk
// further.
template <Model M, class Sink>
Result<void> WalkModel(const Value& raw, Sink& sink) {
  const DepthGuard guard;
  if (guard.TooDeep()) {
    return Fail("models nested deeper than " + std::to_string(kMaxModelDepth) + " levels");
  }
  sink.BeginModel();
  auto walked =
      platform::json::VisitFields<M>(raw, [&](std::size_t at, const auto& field, const Value* member) -> Result<void> {
        using T = typename std::decay_t<decltype(field)>::ValueType;
        if constexpr (ShapeOf<typename Unwrapped<T>::type>() == ModelShape::kNone) {
          return sink.Plain(at, field, member);
        } else {
          static_assert(IsOptional<T>::value, "model-valued fields are optional");
          return sink.ModelField(at, raw, field, member);
        }
      });
  if (!walked) return walked;
  sink.template EndModel<M>(raw);
  return {};
}

// The shapes of model-valued members, by the decoder's rules: each model found goes to
// sink.Read(raw, slot); a sink that keeps models (kKeepsModels) finds them in `slot` afterwards
// and the walk stores them in the result. The containers are announced to the sink as they are
// met (BeginList, EndList, BeginMap, MapKey, EndMap).

template <class M, class Sink>
Result<void> WalkInstance(const Value& rawInput, std::string_view propertyName, std::optional<M>& result, Sink& sink) {
  // The type's name is made only for an error: most instances have none.
  const auto fail = [&](const Error& cause) { return std::unexpected(Wrap(propertyName, TypeName<M>(), cause)); };
  auto input = InputSource(rawInput, propertyName);
  if (!input) return fail(input.error());
  result.reset();
  if (*input == nullptr) return {};
  if (auto r = sink.Read(**input, result); !r) return fail(r.error());
  return {};
}

// The elements of an array of models, stopping at the first error.
template <class M, class Sink>
Result<void> WalkElements(const Value& array, std::vector<M>* list, Sink& sink) {
  sink.BeginList();
  // On the heap: models nest through lists, and a large model on every level's stack adds up.
  // One slot serves every element in turn.
  const auto slot = std::make_unique<std::optional<M>>();
  for (const Value& element : array.Elements()) {
    if (!element.IsNull() && !element.IsObject()) {
      return std::unexpected(Mismatch(element, std::string(kRawMapForm)));
    }
    slot->reset();
    if (auto r = sink.Read(element.IsNull() ? EmptyObject() : element, *slot); !r) return r;
    if constexpr (Sink::kKeepsModels) {
      if (*slot) {
        list->push_back(std::move(**slot));
      } else {
        list->emplace_back();
      }
    }
  }
  sink.EndList(array);
  return {};
}

template <class M, class Sink>
Result<void> WalkList(const Value& rawInput, std::string_view propertyName, std::optional<std::vector<M>>& result,
                      Sink& sink) {
  const auto fail = [&](const Error& cause) {
    return std::unexpected(Wrap(propertyName, TypeName<std::vector<M>>(), cause));
  };
  const Value* array = &rawInput;
  if (!propertyName.empty()) {
    if (!rawInput.IsObject()) return fail(ExpectedRawInput(kRawMapForm, rawInput));
    const Value* member = rawInput.Find(propertyName);
    if (member == nullptr || member->IsNull()) return {};
    if (!member->IsArray()) return fail(Mismatch(*member, std::string(kRawListForm)));
    array = member;
  } else if (!rawInput.IsArray()) {
    return fail(ExpectedRawInput(kRawListForm, rawInput));
  }
  std::vector<M>* list = nullptr;
  if constexpr (Sink::kKeepsModels) {
    list = &result.emplace();
    list->reserve(array->Size());
  }
  if (auto r = WalkElements(*array, list, sink); !r) return fail(r.error());
  return {};
}

// The frame of a map-valued field: its object (nothing for an absent or null member), each member
// handed to `step`, whose error is named with the field and the map's type.
template <class Element, class Sink, class Step>
Result<void> walkMembers(const Value& rawInput, std::string_view propertyName,
                         std::optional<std::map<std::string, Element>>& result, Sink& sink, const Step& step) {
  const auto fail = [&](const Error& cause) {
    return std::unexpected(Wrap(propertyName, TypeName<std::map<std::string, Element>>(), cause));
  };
  auto input = InputSource(rawInput, propertyName);
  if (!input) return fail(input.error());
  if (*input == nullptr) return {};
  if constexpr (Sink::kKeepsModels) result.emplace();
  sink.BeginMap();
  for (const auto& member : (*input)->Members()) {
    if (auto r = step(member); !r) return fail(r.error());
  }
  sink.EndMap(**input);
  return {};
}

template <class M, class Sink>
Result<void> WalkMap(const Value& rawInput, std::string_view propertyName,
                     std::optional<std::map<std::string, M>>& result, Sink& sink) {
  return walkMembers(rawInput, propertyName, result, sink, [&](const platform::json::Member& member) -> Result<void> {
    if (!member.value().IsNull() && !member.value().IsObject()) {
      return std::unexpected(Mismatch(member.value(), std::string(kRawMapForm)));
    }
    sink.MapKey(member.key());
    auto slot = std::make_unique<std::optional<M>>();
    if (auto r = sink.Read(member.value().IsNull() ? EmptyObject() : member.value(), *slot); !r) return r;
    if constexpr (Sink::kKeepsModels) {
      if (*slot) {
        result->insert_or_assign(std::string(member.key()), std::move(**slot));
      } else {
        (*result)[std::string(member.key())] = M{};
      }
    }
    return {};
  });
}

template <class M, class Sink>
Result<void> WalkListMap(const Value& rawInput, std::string_view propertyName,
                         std::optional<std::map<std::string, std::vector<M>>>& result, Sink& sink) {
  return walkMembers(rawInput, propertyName, result, sink, [&](const platform::json::Member& member) -> Result<void> {
    if (member.value().IsNull()) return {};
    if (!member.value().IsArray()) return std::unexpected(Mismatch(member.value(), std::string(kRawListForm)));
    sink.MapKey(member.key());
    std::optional<std::vector<M>> list;
    if (auto r = WalkList(member.value(), {}, list, sink); !r) return r;
    if constexpr (Sink::kKeepsModels) result->insert_or_assign(std::string(member.key()), std::move(*list));
    return {};
  });
}

// A model-valued field of any shape, read from the member `name` of `raw`.
template <class T, class Sink>
Result<void> WalkShape(const Value& raw, std::string_view name, T& slot, Sink& sink) {
  using U = typename Unwrapped<T>::type;
  constexpr ModelShape shape = ShapeOf<U>();
  if constexpr (shape == ModelShape::kInstance) {
    return WalkInstance(raw, name, slot, sink);
  } else if constexpr (shape == ModelShape::kList) {
    return WalkList(raw, name, slot, sink);
  } else if constexpr (shape == ModelShape::kMap) {
    return WalkMap(raw, name, slot, sink);
  } else {
    return WalkListMap(raw, name, slot, sink);
  }
}

// Container events, for the sinks that have no use for them.
struct NoContainers {
  void BeginList() {}
  void EndList(const Value&) {}
  void BeginMap() {}
  void MapKey(std::string_view) {}
  void EndMap(const Value&) {}
};

// Decodes each model into its slot, by its field list.
class DecodeSink : public NoContainers {
 public:
  static constexpr bool kKeepsModels = true;

  template <Model M>
  Result<void> Read(const Value& raw, std::optional<M>& slot) {
    // On the heap: models nest (a concept derived from concepts ...), and a large model on the
    // stack of every level would exhaust a small stack long before the depth limit.
    auto model = std::make_unique<M>();
    models_.push_back(model.get());
    auto walked = WalkModel<M>(raw, *this);
    models_.pop_back();
    if (!walked) return walked;
    slot = std::move(*model);
    return {};
  }
  void BeginModel() {}
  template <class F>
  Result<void> Plain(std::size_t, const F& field, const Value* member) {
    return DecodeMember(member, field.json, slotOf(field));
  }
  template <class F>
  Result<void> ModelField(std::size_t, const Value& raw, const F& field, const Value*) {
    return WalkShape(raw, field.json, slotOf(field), *this);
  }
  template <Model M>
  void EndModel(const Value&) {}

 private:
  // The field's slot in the model being decoded.
  template <class F>
  auto& slotOf(const F& field) {
    return static_cast<typename F::ModelType*>(models_.back())->*(field.member);
  }

  std::vector<void*> models_;  // the models being decoded, the innermost last
};

// Hands each model to a decoder of its own.
template <class M>
struct UnmarshallerSink : NoContainers {
  static constexpr bool kKeepsModels = true;
  explicit UnmarshallerSink(Unmarshaller<M> decoder) : unmarshaller(decoder) {}
  Unmarshaller<M> unmarshaller;

  Result<void> Read(const Value& raw, std::optional<M>& slot) { return unmarshaller(raw, slot); }
};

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
// UnmarshalModel: a model, a list of models, a map of models or a map of lists of models, each
// model decoded by `unmarshaller`. An empty `propertyName` means rawInput itself is the value
// (an object, or an array for lists).

template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const platform::json::Value& rawInput, std::string_view propertyName,
                                          std::optional<M>& result, Unmarshaller<M> unmarshaller) {
  detail::UnmarshallerSink<M> sink(unmarshaller);
  return detail::WalkInstance(rawInput, propertyName, result, sink);
}

template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const platform::json::Value& rawInput, std::string_view propertyName,
                                          std::optional<std::vector<M>>& result, Unmarshaller<M> unmarshaller) {
  detail::UnmarshallerSink<M> sink(unmarshaller);
  return detail::WalkList(rawInput, propertyName, result, sink);
}

template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const platform::json::Value& rawInput, std::string_view propertyName,
                                          std::optional<std::map<std::string, M>>& result,
                                          Unmarshaller<M> unmarshaller) {
  detail::UnmarshallerSink<M> sink(unmarshaller);
  return detail::WalkMap(rawInput, propertyName, result, sink);
}

template <class M>
[[nodiscard]] Result<void> UnmarshalModel(const platform::json::Value& rawInput, std::string_view propertyName,
                                          std::optional<std::map<std::string, std::vector<M>>>& result,
                                          Unmarshaller<M> unmarshaller) {
  detail::UnmarshallerSink<M> sink(unmarshaller);
  return detail::WalkListMap(rawInput, propertyName, result, sink);
}

// As an Unmarshaller: a new instance decoded by the field list, stored into `result` only when
// every field decoded.
template <Model M>
[[nodiscard]] Result<void> DecodeModel(const platform::json::Value& raw, std::optional<M>& result) {
  detail::DecodeSink sink;
  return sink.Read(raw, result);
}

// Decodes a model from an object of a parsed document.
template <Model M>
[[nodiscard]] Result<void> UnmarshalAs(const platform::json::Value& raw, std::optional<M>& result) {
  if (!raw.IsObject()) {
    return std::unexpected(detail::Wrap({}, detail::TypeName<M>(), detail::ExpectedRawInput(detail::kRawMapForm, raw)));
  }
  return DecodeModel<M>(raw, result);
}

}  // namespace vexa::core
