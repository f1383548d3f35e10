#include "platform/json/document.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/json/document_builder.h"
#include "platform/json/name_hash.h"

namespace vexa::platform::json {

// ---- Value ----

std::int64_t Value::AsInt() const {
  if (kind_ == Kind::kInt) return u_.i;
  if (kind_ == Kind::kUint) return static_cast<std::int64_t>(u_.u);
  if (kind_ != Kind::kDouble) return 0;
  // Out-of-range conversions are undefined; clamp them instead.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (std::isnan(u_.d)) return 0;
  if (u_.d >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (u_.d < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(u_.d);
}

std::uint64_t Value::AsUint() const {
  if (kind_ == Kind::kInt) return static_cast<std::uint64_t>(u_.i);
  if (kind_ == Kind::kUint) return u_.u;
  if (kind_ != Kind::kDouble) return 0;
  constexpr double kLimit = 18446744073709551616.0;  // 2^64
  if (std::isnan(u_.d) || u_.d <= 0) return 0;
  if (u_.d >= kLimit) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(u_.d);
}

double Value::AsDouble() const {
  if (kind_ == Kind::kInt) return static_cast<double>(u_.i);
  if (kind_ == Kind::kUint) return static_cast<double>(u_.u);
  return kind_ == Kind::kDouble ? u_.d : 0;
}

namespace {

// Byte order of two names. Most names differ in their first byte, which is compared here without
// calling the library's comparison.
bool keyLess(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}

}  // namespace

namespace {

// The numbers of names looked up lately, by a hash of the name; any thread may read and write
// them, and an entry counts only once its name is compared equal.
constexpr std::size_t kFoundSize = 256;
std::atomic<NameId> gFound[kFoundSize] = {};

// Objects up to this size are searched by the name's number, one member after the other.
constexpr std::size_t kScanned = 32;

}  // namespace

const Value* Value::Find(std::string_view key) const {
  const auto members = Members();
  std::atomic<NameId>& found = gFound[detail::NameSlot(key, kFoundSize)];
  if (members.size() <= kScanned) {
    const NameId id = found.load(std::memory_order_relaxed);
    if (NameText(id) == key) {
      for (const Member& member : members) {
        if (member.name() == id) return &member.value();
      }
      return nullptr;
    }
  }
  const auto it = std::lower_bound(members.begin(), members.end(), key,
                                   [](const Member& m, std::string_view k) { return keyLess(m.key(), k); });
  if (it == members.end() || it->key() != key) return nullptr;
  found.store(it->name(), std::memory_order_relaxed);
  return &it->value();
}

// ---- Arena ----

void* Arena::allocate(std::size_t bytes, std::size_t align) {
  const auto padFor = [align](const std::byte* at) {
    return (align - reinterpret_cast<std::uintptr_t>(at) % align) % align;
  };
  std::size_t pad = next_ == nullptr ? 0 : padFor(next_);
  if (next_ == nullptr || pad + bytes > left_) {
    if (bytes > nextChunk_ / 4) {
      // A large request gets a chunk of its own, so the current chunk's rest is not wasted.
      chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes + align));
      std::byte* own = chunks_.back().get();
      used_ += bytes;
      return own + padFor(own);
    }
    constexpr std::size_t kMaxChunk = 8 * 1024 * 1024;  // large enough for huge pages
    chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(nextChunk_));
    next_ = chunks_.back().get();
    left_ = nextChunk_;
    nextChunk_ = std::min(nextChunk_ * 2, kMaxChunk);
    pad = padFor(next_);
  }
  std::byte* result = next_ + pad;
  next_ = result + bytes;
  left_ -= pad + bytes;
  used_ += bytes;
  return result;
}

std::string_view Arena::CopyString(std::string_view text) {
  if (text.empty()) return {};
  auto* copy = static_cast<char*>(allocate(text.size(), 1));
  std::memcpy(copy, text.data(), text.size());
  return {copy, text.size()};
}

std::span<Value> Arena::NewValues(std::size_t n) {
  if (n == 0) return {};
  auto* values = static_cast<Value*>(allocate(n * sizeof(Value), alignof(Value)));
  std::uninitialized_default_construct_n(values, n);
  return {values, n};
}

std::span<Member> Arena::NewMembers(std::size_t n) {
  if (n == 0) return {};
  auto* members = static_cast<Member*>(allocate(n * sizeof(Member), alignof(Member)));
  std::uninitialized_default_construct_n(members, n);
  return {members, n};
}

namespace {

// The order of an object's members, remembered for the next object with the same names in the
// same order: an answer repeats a few shapes of object many times (every concept has the same
// members), so most objects are put in order without comparing a name.
struct Shape {
  static constexpr std::size_t kMembers = 32;
  std::size_t count = 0;
  std::size_t kept = 0;
  bool inOrder = false;  // sorted already, each name once
  std::array<NameId, kMembers> names{};
  std::array<std::uint8_t, kMembers> order{};  // the members kept, by their place before sorting
};

constexpr std::size_t kShapes = 64;

std::size_t shapeSlot(std::span<const Member> members) {
  std::size_t hash = members.size();
  for (const Member& member : members) hash = hash * 0x9E3779B1u + member.name();
  return hash % kShapes;
}

bool sameNames(const Shape& shape, std::span<const Member> members) {
  if (shape.count != members.size()) return false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (shape.names[i] != members[i].name()) return false;
  }
  return true;
}

// Sorts the places of the members by name, stably, and keeps the last of equal names.
void learnShape(Shape& shape, std::span<const Member> members) {
  const auto byKey = [&](std::uint8_t a, std::uint8_t b) {
    return members[a].name() != members[b].name() && keyLess(members[a].key(), members[b].key());
  };
  std::array<std::uint8_t, Shape::kMembers> places{};
  for (std::size_t i = 0; i < members.size(); ++i) places[i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 1; i < members.size(); ++i) {  // a stable insertion sort
    const std::uint8_t place = places[i];
    std::size_t j = i;
    for (; j > 0 && byKey(place, places[j - 1]); --j) places[j] = places[j - 1];
    places[j] = place;
  }
  shape.count = members.size();
  shape.kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    shape.names[i] = members[i].name();
    if (i + 1 < members.size() && members[places[i + 1]].name() == members[places[i]].name()) continue;
    shape.order[shape.kept++] = places[i];
  }
  shape.inOrder = shape.kept == shape.count;
  for (std::size_t k = 0; shape.inOrder && k < shape.kept; ++k) shape.inOrder = shape.order[k] == k;
}

}  // namespace

std::size_t SortMembers(std::span<Member> members) {
  // An empty object has nothing to sort and may have no storage: its data may be null, which
  // memcpy must not be handed (and a shape slot not yet learnt matches it).
  if (members.empty()) return 0;
  if (members.size() <= Shape::kMembers) {
    thread_local std::array<Shape, kShapes> shapes;
    Shape& shape = shapes[shapeSlot(members)];
    if (!sameNames(shape, members)) learnShape(shape, members);
    if (shape.inOrder) return shape.kept;
    static_assert(std::is_trivially_copyable_v<Member>);
    alignas(Member) unsigned char before[Shape::kMembers * sizeof(Member)];
    std::memcpy(before, members.data(), members.size() * sizeof(Member));
    for (std::size_t k = 0; k < shape.kept; ++k) {
      std::memcpy(&members[k], before + shape.order[k] * sizeof(Member), sizeof(Member));
    }
    return shape.kept;
  }
  const auto byKey = [](const Member& a, const Member& b) { return a.name() != b.name() && keyLess(a.key(), b.key()); };
  if (!std::is_sorted(members.begin(), members.end(), byKey)) {
    std::stable_sort(members.begin(), members.end(), byKey);
  }
  // The last of equal names wins; stable sorting kept them in their order of appearance.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].name() == members[i].name()) continue;
    members[kept++] = members[i];
  }
  return kept;
}

Value Arena::MakeObject(std::span<Member> members) {
  return Value::Object(members.first(SortMembers(members)));
}

Value Arena::CopyObject(std::span<const Member> members) {
  auto copy = NewMembers(members.size());
  std::copy(members.begin(), members.end(), copy.begin());
  return MakeObject(copy);
}

Value Arena::CopyArray(std::span<const Value> elements) {
  auto copy = NewValues(elements.size());
  std::copy(elements.begin(), elements.end(), copy.begin());
  return Value::Array(copy);
}

// ---- Document ----

struct Document::State {
  Arena arena;
  Value root;
};

Document::Document() : state_(std::make_unique<State>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

const Value& Document::root() const {
  return state_->root;
}
Arena& Document::arena() {
  return state_->arena;
}
void Document::SetRoot(Value value) {
  state_->root = value;
}

JsonType TypeOf(Value value) {
  switch (value.kind()) {
    case Kind::kObject:
      return JsonType::kObject;
    case Kind::kArray:
      return JsonType::kArray;
    case Kind::kString:
      return JsonType::kString;
    case Kind::kBool:
      return JsonType::kBool;
    case Kind::kInt:
    case Kind::kUint:
    case Kind::kDouble:
      return JsonType::kNumber;
    case Kind::kNull:
      return JsonType::kNull;
  }
  return JsonType::kNull;
}

namespace {

bool sameScalar(Value a, Value b) {
  if (a.IsNumber() && b.IsNumber()) {
    if (a.kind() == Kind::kDouble || b.kind() == Kind::kDouble) {
      return a.AsDouble() == b.AsDouble();
    }
    // Integers of different signedness are equal only when both are non-negative.
    if (a.kind() != b.kind()) {
      const Value s = a.kind() == Kind::kInt ? a : b;
      const Value u = a.kind() == Kind::kInt ? b : a;
      return s.AsInt() >= 0 && static_cast<std::uint64_t>(s.AsInt()) == u.AsUint();
    }
    return a.kind() == Kind::kInt ? a.AsInt() == b.AsInt() : a.AsUint() == b.AsUint();
  }
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::kNull:
      return true;
    case Kind::kBool:
      return a.AsBool() == b.AsBool();
    case Kind::kString:
      return a.AsString() == b.AsString();
    case Kind::kInt:
    case Kind::kUint:
    case Kind::kDouble:
    case Kind::kArray:
    case Kind::kObject:
      return true;  // containers are compared by the caller
  }
  return true;
}

}  // namespace

bool Equal(Value a, Value b) {
  // Pairs still to compare; a list, not recursion, so that deep input cannot exhaust the stack.
  std::vector<std::pair<Value, Value>> pending{{a, b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (!sameScalar(x, y)) return false;
    if (x.IsArray()) {
      if (x.Size() != y.Size()) return false;
      for (std::size_t i = 0; i < x.Size(); ++i) {
        pending.emplace_back(x.Elements()[i], y.Elements()[i]);
      }
    } else if (x.IsObject()) {
      if (x.Size() != y.Size()) return false;
      for (std::size_t i = 0; i < x.Size(); ++i) {
        if (x.Members()[i].name() != y.Members()[i].name()) return false;
        pending.emplace_back(x.Members()[i].value(), y.Members()[i].value());
      }
    }
  }
  return true;
}

}  // namespace vexa::platform::json
