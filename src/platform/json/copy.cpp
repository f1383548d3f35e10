#include <utility>
#include <vector>

#include "platform/json/document.h"
#include "platform/json/json.h"

namespace vexa::platform::json {

nlohmann::json Copy(const nlohmann::json& value) {
  using Json = nlohmann::json;
  Json out;
  // Each destination is already in its final place (map nodes and vector elements sized once
  // never move), so filling it later through a pointer is safe.
  std::vector<std::pair<const Json*, Json*>> pending{{&value, &out}};
  while (!pending.empty()) {
    const auto [from, to] = pending.back();
    pending.pop_back();
    if (from->is_array()) {
      const auto& source = from->get_ref<const Json::array_t&>();
      *to = Json::array();
      auto& items = to->get_ref<Json::array_t&>();
      items.resize(source.size());
      for (std::size_t i = 0; i < source.size(); ++i) pending.emplace_back(&source[i], &items[i]);
    } else if (from->is_object()) {
      *to = Json::object();
      auto& members = to->get_ref<Json::object_t&>();
      for (const auto& [name, member] : from->get_ref<const Json::object_t&>()) {
        auto placed = members.emplace_hint(members.end(), name, nullptr);
        pending.emplace_back(&member, &placed->second);
      }
    } else {
      *to = *from;  // a scalar: nothing below it
    }
  }
  return out;
}

Value DeepCopy(Value value, Arena& arena) {
  // A scalar copied where it belongs; a container made with room for its children, which are
  // filled in later through the stable slot.
  const auto copy = [&arena](Value from) {
    switch (from.kind()) {
      case Kind::kString:
        return Value::String(arena.CopyString(from.AsString()));
      case Kind::kArray:
        return Value::Array(arena.NewValues(from.Size()));
      case Kind::kObject:
        return Value::Object(arena.NewMembers(from.Size()));
      case Kind::kNull:
      case Kind::kBool:
      case Kind::kInt:
      case Kind::kUint:
      case Kind::kDouble:
        return from;
    }
    return from;
  };
  const Value root = copy(value);
  std::vector<std::pair<Value, Value>> pending{{value, root}};
  while (!pending.empty()) {
    const auto [from, to] = pending.back();
    pending.pop_back();
    if (from.IsArray()) {
      auto* slots = const_cast<Value*>(to.Elements().data());
      for (std::size_t i = 0; i < from.Size(); ++i) {
        slots[i] = copy(from.Elements()[i]);
        pending.emplace_back(from.Elements()[i], slots[i]);
      }
    } else if (from.IsObject()) {
      auto* slots = const_cast<Member*>(to.Members().data());
      for (std::size_t i = 0; i < from.Size(); ++i) {
        const Member& member = from.Members()[i];
        slots[i] = Member(member.name(), copy(member.value()));
        pending.emplace_back(member.value(), slots[i].value());
      }
    }
  }
  return root;
}

OwnedValue::OwnedValue(Value from) {
  if (!from.IsString() && !from.IsArray() && !from.IsObject()) {
    value_ = from;
    return;
  }
  auto storage = std::make_shared<Arena>();
  value_ = DeepCopy(from, *storage);
  storage_ = std::move(storage);
}

}  // namespace vexa::platform::json
