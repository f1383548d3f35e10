// The option shapes shared by the two kinds of stored records, profiles and flows: listing,
// fetching and deleting by ID, creating, and replacing. Each kind's options derive from these
// and add only their type name and, for create and update, the list that the kind stores.
// Setters store the value and return the derived record, so calls can be chained.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "core/model_fields.h"

namespace vexa::client::zanticzqxv1 {

// Headers added to a request before the library's own.
using HeaderMap = std::map<std::string, std::string>;

template <class Self>
struct WithHeaders {
  HeaderMap Headers{};

  Self& SetHeaders(HeaderMap headers) {
    Headers = std::move(headers);
    return self();
  }

 protected:
  Self& self() { return static_cast<Self&>(*this); }
};

// Operations that take nothing but headers (listing all records of a kind, for example).
template <class Self>
struct HeadersOnlyOptions : WithHeaders<Self> {
  static constexpr auto Fields() { return std::tuple<>{}; }
};

// Operations on one item named by its ID, which goes into the path.
template <class Self>
struct ByIdOptions : WithHeaders<Self> {
  std::optional<std::string> ID{};  // required

  Self& SetID(std::string v) {
    ID = std::move(v);
    return this->self();
  }
  static constexpr auto Fields() { return std::tuple{core::Param("ID", &ByIdOptions::ID).Required()}; }
};

// The fields of a new record, besides the list the kind stores.
template <class Self>
struct CreateRecordOptions : WithHeaders<Self> {
  std::optional<std::string> ID{};
  std::optional<std::string> Name{};
  std::optional<std::string> Description{};
  std::optional<std::string> PublishedDate{};
  std::optional<bool> Publish{};
  std::optional<std::string> Version{};  // the record's own version, not the API version
  std::optional<std::string> CartridgeID{};

  Self& SetID(std::string v) { return set(ID, std::move(v)); }
  Self& SetName(std::string v) { return set(Name, std::move(v)); }
  Self& SetDescription(std::string v) { return set(Description, std::move(v)); }
  Self& SetPublishedDate(std::string v) { return set(PublishedDate, std::move(v)); }
  Self& SetPublish(bool v) { return set(Publish, v); }
  Self& SetVersion(std::string v) { return set(Version, std::move(v)); }
  Self& SetCartridgeID(std::string v) { return set(CartridgeID, std::move(v)); }
  static constexpr auto Fields() { return std::tuple<>{}; }

 private:
  template <class T, class V>
  Self& set(std::optional<T>& field, V&& value) {
    field = std::forward<V>(value);
    return this->self();
  }
};

// Replacing a record: ID names the record (it goes into the path); the New... fields are its new
// content, besides the list the kind stores.
template <class Self>
struct UpdateRecordOptions : WithHeaders<Self> {
  std::optional<std::string> ID{};  // required
  std::optional<std::string> NewID{};
  std::optional<std::string> NewName{};
  std::optional<std::string> NewDescription{};
  std::optional<std::string> NewPublishedDate{};
  std::optional<bool> NewPublish{};
  std::optional<std::string> NewVersion{};
  std::optional<std::string> NewCartridgeID{};

  Self& SetID(std::string v) { return set(ID, std::move(v)); }
  Self& SetNewID(std::string v) { return set(NewID, std::move(v)); }
  Self& SetNewName(std::string v) { return set(NewName, std::move(v)); }
  Self& SetNewDescription(std::string v) { return set(NewDescription, std::move(v)); }
  Self& SetNewPublishedDate(std::string v) { return set(NewPublishedDate, std::move(v)); }
  Self& SetNewPublish(bool v) { return set(NewPublish, v); }
  Self& SetNewVersion(std::string v) { return set(NewVersion, std::move(v)); }
  Self& SetNewCartridgeID(std::string v) { return set(NewCartridgeID, std::move(v)); }
  static constexpr auto Fields() { return std::tuple{core::Param("ID", &UpdateRecordOptions::ID).Required()}; }

 private:
  template <class T, class V>
  Self& set(std::optional<T>& field, V&& value) {
    field = std::forward<V>(value);
    return this->self();
  }
};

}  // namespace vexa::client::zanticzqxv1
