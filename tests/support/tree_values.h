// Small trees in tests, for values that are easiest to write as nlohmann literals, and the
// program's documents: both ways, member for member (no JSON text in between, so that texts that
// are no UTF-8 and numbers of every kind come through as they are).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json/document.h"

namespace vexa::testing {

// Containers are allocated whole before their children are filled in, so one list of pending
// (source, destination) pairs replaces the call stack.
inline platform::json::Value ValueOf(const nlohmann::json& value, platform::json::Arena& arena) {
  // A destination is a value, or a member whose name is set already.
  struct Slot {
    const nlohmann::json* from;
    platform::json::Value* value;
    platform::json::Member* member;
  };
  platform::json::Value root;
  std::vector<Slot> pending{{&value, &root, nullptr}};
  while (!pending.empty()) {
    const Slot slot = pending.back();
    pending.pop_back();
    const nlohmann::json* from = slot.from;
    platform::json::Value made;
    platform::json::Value* to = &made;
    switch (from->type()) {
      case nlohmann::json::value_t::boolean:
        *to = platform::json::Value::Bool(from->get<bool>());
        break;
      case nlohmann::json::value_t::number_integer:
        *to = platform::json::Value::Int(from->get<std::int64_t>());
        break;
      case nlohmann::json::value_t::number_unsigned:
        *to = platform::json::Value::Uint(from->get<std::uint64_t>());
        break;
      case nlohmann::json::value_t::number_float:
        *to = platform::json::Value::Double(from->get<double>());
        break;
      case nlohmann::json::value_t::string:
        *to = platform::json::Value::String(arena.CopyString(from->get_ref<const std::string&>()));
        break;
      case nlohmann::json::value_t::array: {
        const auto& elements = from->get_ref<const nlohmann::json::array_t&>();
        std::span<platform::json::Value> out = arena.NewValues(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) pending.push_back({&elements[i], &out[i], nullptr});
        *to = platform::json::Value::Array(out);
        break;
      }
      case nlohmann::json::value_t::object: {
        // std::map order is byte order with unique names: what an object needs.
        const auto& members = from->get_ref<const nlohmann::json::object_t&>();
        std::span<platform::json::Member> out = arena.NewMembers(members.size());
        std::size_t i = 0;
        for (const auto& [key, member] : members) {
          out[i] = platform::json::Member(key, platform::json::Value());
          pending.push_back({&member, nullptr, &out[i]});
          ++i;
        }
        *to = platform::json::Value::Object(out);
        break;
      }
      case nlohmann::json::value_t::null:
      case nlohmann::json::value_t::binary:
      case nlohmann::json::value_t::discarded:
        *to = platform::json::Value::Null();
        break;
    }
    if (slot.member != nullptr) {
      slot.member->SetValue(made);
    } else {
      *slot.value = made;
    }
  }
  return root;
}

inline nlohmann::json TreeOf(platform::json::Value value) {
  nlohmann::json root;
  std::vector<std::pair<platform::json::Value, nlohmann::json*>> pending{{value, &root}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    switch (from.kind()) {
      case platform::json::Kind::kNull:
        *to = nullptr;
        break;
      case platform::json::Kind::kBool:
        *to = from.AsBool();
        break;
      case platform::json::Kind::kInt:
        *to = from.AsInt();
        break;
      case platform::json::Kind::kUint:
        *to = from.AsUint();
        break;
      case platform::json::Kind::kDouble:
        *to = from.AsDouble();
        break;
      case platform::json::Kind::kString:
        *to = std::string(from.AsString());
        break;
      case platform::json::Kind::kArray: {
        *to = nlohmann::json::array();
        auto& elements = to->get_ref<nlohmann::json::array_t&>();
        elements.resize(from.Size());  // no later growth: the addresses below stay valid
        std::span<const platform::json::Value> source = from.Elements();
        for (std::size_t i = 0; i < source.size(); ++i) pending.emplace_back(source[i], &elements[i]);
        break;
      }
      case platform::json::Kind::kObject: {
        *to = nlohmann::json::object();
        auto& members = to->get_ref<nlohmann::json::object_t&>();
        for (const platform::json::Member& member : from.Members()) {
          // Map nodes never move, so the slot can be filled later.
          nlohmann::json& slot = members[std::string(member.key())];
          pending.emplace_back(member.value(), &slot);
        }
        break;
      }
    }
  }
  return root;
}

// The tree as a document of its own.
inline platform::json::Document DocumentOf(const nlohmann::json& tree) {
  platform::json::Document document;
  document.SetRoot(ValueOf(tree, document.arena()));
  return document;
}

}  // namespace vexa::testing
