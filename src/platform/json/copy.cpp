#include <utility>
#include <vector>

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

}  // namespace vexa::platform::json
