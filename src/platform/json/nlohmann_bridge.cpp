/*
 * Converts between the nlohmann tree and the arena document, using a work list in place of
 * recursion. Each direction queues the root's slot, then takes one pair at a time, writes the
 * value to its destination and, for a container, makes room for the children and queues a pair for
 * each. Pairs come off the back, so siblings are filled last to first; the result keeps its order
 * because each pair carries its own destination. Those destinations must stay at their addresses
 * until the list is empty.
 */
#include "platform/json/nlohmann_bridge.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace vexa::platform::json {

// Containers are allocated whole before their children are filled in, so one list of pending
// (source, destination) pairs replaces the call stack.
Value FromNlohmann(const nlohmann::json& value, Arena& arena) {
  Value root;
  std::vector<std::pair<const nlohmann::json*, Value*>> pending{{&value, &root}};
  while (!pending.empty()) {
    // Copied out, not bound by reference: pop_back ends the pair's life, and the pushes below may
    // reallocate the list.
    auto [from, to] = pending.back();
    pending.pop_back();
    switch (from->type()) {
      case nlohmann::json::value_t::boolean:
        *to = Value::Bool(from->get<bool>());
        break;
      case nlohmann::json::value_t::number_integer:
        *to = Value::Int(from->get<std::int64_t>());
        break;
      // Kept apart from the signed case because the upper half of the range fits only here:
      // 9223372036854775808 is one more than an int64 holds.
      case nlohmann::json::value_t::number_unsigned:
        *to = Value::Uint(from->get<std::uint64_t>());
        break;
      case nlohmann::json::value_t::number_float:
        *to = Value::Double(from->get<double>());
        break;
      case nlohmann::json::value_t::string:
        *to = Value::String(arena.CopyString(from->get_ref<const std::string&>()));
        break;
      case nlohmann::json::value_t::array: {
        const auto& elements = from->get_ref<const nlohmann::json::array_t&>();
        std::span<Value> out = arena.NewValues(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) pending.emplace_back(&elements[i], &out[i]);
        *to = Value::Array(out);
        break;
      }
      case nlohmann::json::value_t::object: {
        // std::map order is byte order with unique names: what an object needs.
        const auto& members = from->get_ref<const nlohmann::json::object_t&>();
        std::span<Member> out = arena.NewMembers(members.size());
        std::size_t i = 0;
        for (const auto& [key, member] : members) {
          out[i].key = arena.CopyString(key);
          pending.emplace_back(&member, &out[i].value);
          ++i;
        }
        *to = Value::Object(out);
        break;
      }
      // The document has no kind for binary data, so it becomes null and its bytes are not carried
      // over.
      case nlohmann::json::value_t::null:
      case nlohmann::json::value_t::binary:
      case nlohmann::json::value_t::discarded:
        *to = Value::Null();
        break;
    }
  }
  return root;
}

nlohmann::json ToNlohmann(Value value) {
  nlohmann::json root;
  std::vector<std::pair<Value, nlohmann::json*>> pending{{value, &root}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    switch (from.kind()) {
      case Kind::kNull:
        *to = nullptr;
        break;
      case Kind::kBool:
        *to = from.AsBool();
        break;
      case Kind::kInt:
        *to = from.AsInt();
        break;
      case Kind::kUint:
        *to = from.AsUint();
        break;
      case Kind::kDouble:
        *to = from.AsDouble();
        break;
      case Kind::kString:
        *to = std::string(from.AsString());
        break;
      case Kind::kArray: {
        *to = nlohmann::json::array();
        // get_ref throws when the value is of another type, so the empty array has to be assigned
        // first.
        auto& elements = to->get_ref<nlohmann::json::array_t&>();
        elements.resize(from.Size());  // no later growth: the addresses below stay valid
        std::span<const Value> source = from.Elements();
        // For [1,[2]] this queues slots 0 and 1; slot 1 comes off first and queues its own
        // element, so 2 is written before 1.
        for (std::size_t i = 0; i < source.size(); ++i) pending.emplace_back(source[i], &elements[i]);
        break;
      }
      case Kind::kObject: {
        *to = nlohmann::json::object();
        auto& members = to->get_ref<nlohmann::json::object_t&>();
        for (const Member& member : from.Members()) {
          // Map nodes never move, so the slot can be filled later.
          nlohmann::json& slot = members[std::string(member.key)];
          pending.emplace_back(member.value, &slot);
        }
        break;
      }
    }
  }
  return root;
}

}  // namespace vexa::platform::json
