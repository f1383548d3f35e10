// The field lists that records declare once, and the walk over them that every use shares.
//
// A record declares its JSON fields as a list:
//
//   struct Evidence {
//     std::optional<std::int64_t> Begin;
//     std::optional<std::string> CoveredText;
//     static constexpr auto Fields() {
//       return std::tuple{MemberField("begin", &Evidence::Begin),
//                         MemberField("coveredText", &Evidence::CoveredText)};
//     }
//   };
//
// Decoding walks the list against an object of a document (VisitMembers) with the rules of its
// record set (the service's models, the host's records); writing walks it to say which members
// a record's form holds, under which names and in which order. How a value is read or written
// follows its C++ type; what differs between fields of the same type (always written, left out
// when empty, read under one name and written under another) is an option of the field.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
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

namespace vexa::platform::json {

enum FieldFlag : unsigned {
  kAlwaysWritten = 1u << 0,  // written as null when absent
  kOmitEmptyText = 1u << 1,  // a plain text that is left out when empty
  kRequired = 1u << 2,       // checked by ValidateStruct
  kUnixSeconds = 1u << 3,    // a time held as whole seconds since 1970, not as a date text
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
// messages and its flags. Built with MemberField() and refined with the chainable setters.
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
  constexpr Field AlwaysWritten() const { return withFlag(kAlwaysWritten); }
  constexpr Field OmitEmptyText() const { return withFlag(kOmitEmptyText); }
  constexpr Field Required() const { return withFlag(kRequired); }
  constexpr Field UnixSeconds() const { return withFlag(kUnixSeconds); }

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
  constexpr Field withFlag(FieldFlag flag) const {
    Field f = *this;
    f.flags |= flag;
    return f;
  }
};

// The field of member `json` (the name of the object member it is read from), held in `member`.
template <class M, class T>
constexpr Field<M, T> MemberField(std::string_view json, T M::*member) {
  return Field<M, T>{json, member};
}

// A field that only takes part in validation (request options that are not JSON members).
template <class M, class T>
constexpr Field<M, T> ParamField(std::string_view codeName, T M::*member) {
  return Field<M, T>{FieldName{}, member, FieldName{}, codeName};
}

template <class M>
concept HasFieldList = requires {
  M::Fields();
};

// The field list of a record, evaluated once at compile time.
template <HasFieldList M>
inline constexpr auto kFieldsOf = M::Fields();

// Calls fn(field) for each declared field of M, in declaration order.
template <HasFieldList M, class Fn>
constexpr void ForEachField(Fn&& fn) {
  std::apply([&](const auto&... field) { (fn(field), ...); }, kFieldsOf<M>);
}

template <HasFieldList M>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::decay_t<decltype(kFieldsOf<M>)>>;

// Calls fn(field) for the field at `index` of M's list.
template <HasFieldList M, class Fn, std::size_t... I>
void WithField(std::size_t index, Fn&& fn, std::index_sequence<I...>) {
  ((I == index ? (fn(std::get<I>(kFieldsOf<M>)), 0) : 0), ...);
}

// The numbers of the names that M's fields are read from and written under, taken once per
// process, and the field that reads each name: an object's members then find their fields by
// number, without comparing a name. Unusable when a name found no room in the table of names, or
// when two fields read the same member.
template <HasFieldList M>
class FieldNames {
 public:
  static const FieldNames& Get() {
    static const FieldNames names;
    return names;
  }

  bool usable() const { return usable_; }
  // The field that reads the member of this name; kNone for a member of no field.
  std::size_t FieldOf(NameId name) const {
    for (std::size_t slot = hash(name);; slot = (slot + 1) % kSlots) {
      if (slots_[slot].field == kNone || slots_[slot].name == name) return slots_[slot].field;
    }
  }
  // The number of the name a field is written under; nullopt when it found no room.
  const std::optional<NameId>& WriteName(std::size_t field) const { return writeNames_[field]; }

  static constexpr std::size_t kNone = ~std::size_t{0};

 private:
  static constexpr std::size_t kSlots = 4 * kFieldCount<M> + 1;  // at most a quarter full
  struct Slot {
    NameId name = 0;
    std::size_t field = kNone;
  };

  FieldNames() {
    std::size_t index = 0;
    ForEachField<M>([&](const auto& field) {
      const std::size_t at = index++;
      writeNames_[at] = InternName(field.WriteName());
      if (field.json.empty()) return;
      const std::optional<NameId> name = InternName(field.json);
      if (!name || FieldOf(*name) != kNone) {
        usable_ = false;
        return;
      }
      std::size_t slot = hash(*name);
      while (slots_[slot].field != kNone) slot = (slot + 1) % kSlots;
      slots_[slot] = {*name, at};
    });
  }
  static std::size_t hash(NameId name) { return (std::size_t{name} * 0x9E3779B1u) % kSlots; }

  std::array<Slot, kSlots> slots_{};
  std::array<std::optional<NameId>, kFieldCount<M>> writeNames_{};
  bool usable_ = true;
};

// The walk: each field of M that has a JSON name, in declaration order, handed to
// visit(index, field, member) with the member of `object` it reads (nullptr when missing); the
// first failure ends the walk.
template <HasFieldList M, class Visit>
Result<void> VisitFields(const Value& object, Visit&& visit) {
  const FieldNames<M>& names = FieldNames<M>::Get();
  // Each member of the object finds its field once, by the number of its name.
  std::array<const Value*, kFieldCount<M>> members{};
  if (names.usable()) {
    for (const Member& member : object.Members()) {
      if (const std::size_t field = names.FieldOf(member.name()); field != FieldNames<M>::kNone) {
        members[field] = &member.value();
      }
    }
  }
  Result<void> status;
  std::size_t index = 0;
  ForEachField<M>([&](const auto& field) {
    const std::size_t at = index++;
    if (!status || field.json.empty()) return;
    if (auto visited = visit(at, field, names.usable() ? members[at] : object.Find(field.json)); !visited) {
      status = std::move(visited);
    }
  });
  return status;
}

// The same walk with the record's slot for each field: visit(index, field, member, slot).
template <HasFieldList M, class Visit>
Result<void> VisitMembers(const Value& object, M& record, Visit&& visit) {
  return VisitFields<M>(object, [&](std::size_t at, const auto& field, const Value* member) {
    return visit(at, field, member, record.*(field.member));
  });
}

// ---------------------------------------------------------------------------------------------
// Value types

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

template <class T>
bool IsEmptyContainer(const T& value) {
  if constexpr (IsVector<T>::value || IsStringMap<T>::value) {
    return value.empty();
  } else {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// The members of a record's form

// Whether a model's JSON form holds the field: absent fields, empty lists and maps, and empty
// plain texts marked OmitEmptyText are left out; fields marked AlwaysWritten are written as null
// when absent.
template <class M, class T>
bool IsWrittenValue(const T& value, const Field<M, T>& field) {
  if (field.json.empty()) return false;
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

template <class M, class T>
bool IsWritten(const M& model, const Field<M, T>& field) {
  return IsWrittenValue(model.*(field.member), field);
}

// The model's field indexes in the order their members are written: by name, and for fields
// written under the same name, in declaration order (the last one written wins, as in a parsed object).
template <HasFieldList M>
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

// The place of each field (by index) in WriteOrder.
template <HasFieldList M>
const std::array<std::size_t, kFieldCount<M>>& WriteRank() {
  static const auto rank = [] {
    std::array<std::size_t, kFieldCount<M>> ranks{};
    const auto& order = WriteOrder<M>();
    for (std::size_t k = 0; k < order.size(); ++k) ranks[order[k]] = k;
    return ranks;
  }();
  return rank;
}

// Which fields a model writes, and under which names, by field index.
template <HasFieldList M>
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
template <HasFieldList M>
WrittenFields<M> WrittenOf(const M& model) {
  WrittenFields<M> fields;
  std::size_t i = 0;
  ForEachField<M>([&](const auto& field) {
    fields.written[i] = IsWritten(model, field);
    fields.names[i++] = field.WriteName();
  });
  return fields;
}

}  // namespace vexa::platform::json
