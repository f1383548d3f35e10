// Shared pieces of the annotation service's models: the field value types, and the span and
// section field groups that most annotation models begin with.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/model_walk.h"
#include "core/validate.h"
#include "platform/result.h"

namespace vexa::client::zanticzqxv1 {

// Every model field may be absent; absent and empty differ for lists and maps.
using OptText = std::optional<std::string>;
using OptInt = std::optional<std::int64_t>;
using OptNumber = std::optional<double>;
using OptBool = std::optional<bool>;
template <class T>
using OptList = std::optional<std::vector<T>>;
using OptTexts = OptList<std::string>;
// Lists of objects whose members stay generic JSON values.
using OptGenericObjects = OptList<platform::json::OwnedValue>;
// Objects whose members are any JSON value (metadata).
using OptJsonMap = std::optional<std::map<std::string, platform::json::OwnedValue>>;

using core::Member;

// The members of the eight span fields, declared in each annotation model that has them (a base
// class would cost the models their designated initialisers and their own member pointers).
#define VEXA_SPAN_MEMBERS \
  OptInt Begin;           \
  OptInt End;             \
  OptText CoveredText;    \
  OptText ID;             \
  OptText Type;           \
  OptInt UID;             \
  OptBool Hypothetical;   \
  OptBool Negated;

// The eight span fields: begin, end, coveredText, id, type, uid, hypothetical, negated.
template <class M>
constexpr auto SpanFields() {
  return std::tuple{Member("begin", &M::Begin),
                    Member("end", &M::End),
                    Member("coveredText", &M::CoveredText),
                    Member("id", &M::ID),
                    Member("type", &M::Type),
                    Member("uid", &M::UID),
                    Member("hypothetical", &M::Hypothetical),
                    Member("negated", &M::Negated)};
}

// sectionNormalizedName and sectionSurfaceForm.
template <class M>
constexpr auto SectionFields() {
  return std::tuple{Member("sectionNormalizedName", &M::SectionNormalizedName),
                    Member("sectionSurfaceForm", &M::SectionSurfaceForm)};
}

// begin, end, coveredText: the short span of sections, entities, evidence and corrections.
template <class M>
constexpr auto ShortSpanFields() {
  return std::tuple{Member("begin", &M::Begin), Member("end", &M::End), Member("coveredText", &M::CoveredText)};
}

// A request record built by a constructor, with the outcome of its validation.
template <class T>
struct Validated {
  T record;
  std::optional<Error> error;
};

}  // namespace vexa::client::zanticzqxv1
