// A compact, read-only JSON document for large answers.
//
// A parsed answer lives in one Document: an arena holding every array, object and string, and the
// root value. The text it was parsed from is not kept. Values are small handles that refer into
// the document, never copies. Member names are kept once per process (see NameId), so that a
// member takes 16 bytes whatever its name. Objects keep their members sorted by name (ascending
// byte order, one member per name), which is the order the writer prints them in and lets
// lookups use binary search. Dropping the document releases everything at once.
#pragma once

#include "platform/json/json_type.h"
#include "platform/json/text_writer.h"
#include "platform/json/write_text.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vexa::platform::json {

enum class Kind : std::uint8_t { kNull, kBool, kInt, kUint, kDouble, kString, kArray, kObject };

class Member;

// A member name's number. Each distinct name is kept once for the life of the process, so that
// a member holds a number instead of its name; 0 is the empty name.
using NameId = std::uint32_t;
// Numbers are below this (they fit the three spare bytes of a Value).
inline constexpr NameId kNameLimit = NameId{1} << 24;
// Of those, the parser gives out no more than this, so that names made by the program itself
// (queries, headers) always find room.
inline constexpr NameId kParsedNameLimit = kNameLimit - (NameId{1} << 20);

// The number of `name`, which is taken into the table when it is new; nullopt when it is new and
// the table already holds `limit` names.
[[nodiscard]] std::optional<NameId> InternName(std::string_view name, NameId limit = kNameLimit);
namespace detail {
inline constexpr unsigned kNameBlockBits = 12;
// The published blocks of names (see names.cpp); a null block holds only empty names.
extern std::atomic<const std::string_view*> gNameBlocks[kNameLimit >> kNameBlockBits];
}  // namespace detail

// The name of a number that InternName gave out.
inline std::string_view NameText(NameId id) {
  const std::string_view* block = detail::gNameBlocks[id >> detail::kNameBlockBits].load(std::memory_order_acquire);
  return block == nullptr ? std::string_view() : block[id & ((NameId{1} << detail::kNameBlockBits) - 1)];
}

// 16 bytes, trivially copyable; refers into an Arena (or other storage kept alive by whoever
// built it), never owns. Accessors for the wrong kind return the empty value of theirs.
class Value {
 public:
  Value() = default;

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::kNull; }
  bool IsBool() const { return kind_ == Kind::kBool; }
  bool IsNumber() const { return kind_ == Kind::kInt || kind_ == Kind::kUint || kind_ == Kind::kDouble; }
  // A number kept as an integer (signed or unsigned), not as a double.
  bool IsInteger() const { return kind_ == Kind::kInt || kind_ == Kind::kUint; }
  bool IsString() const { return kind_ == Kind::kString; }
  bool IsArray() const { return kind_ == Kind::kArray; }
  bool IsObject() const { return kind_ == Kind::kObject; }

  bool AsBool() const { return kind_ == Kind::kBool && u_.boolean; }
  // Integers converted as static_cast does; doubles truncated toward zero.
  std::int64_t AsInt() const;
  std::uint64_t AsUint() const;
  double AsDouble() const;  // any number kind, converted
  std::string_view AsString() const {
    return kind_ == Kind::kString ? std::string_view(u_.text, size_) : std::string_view();
  }
  std::span<const Value> Elements() const {
    return kind_ == Kind::kArray ? std::span<const Value>(u_.elements, size_) : std::span<const Value>();
  }
  // Ascending byte order of the names, one member per name.
  std::span<const Member> Members() const;
  // The member named `key`, by binary search, or nullptr (also for non-objects).
  const Value* Find(std::string_view key) const;
  // Elements of an array, members of an object, bytes of a string; 0 otherwise.
  std::size_t Size() const { return size_; }
  // The very same value: the same kind and size, and the same payload (for strings, arrays and
  // objects the same storage, not merely equal contents).
  bool Identical(const Value& other) const {
    return kind_ == other.kind_ && size_ == other.size_ &&
           std::bit_cast<std::uint64_t>(u_) == std::bit_cast<std::uint64_t>(other.u_);
  }

  // Made inline: the parser and the builders make one for every value of an answer.
  static Value Null() { return Value(); }
  static Value Bool(bool b) {
    // The other bytes of the payload stay zero: Identical compares all of them.
    Value v = make(Kind::kBool, 0, Payload{.u = 0});
    v.u_.boolean = b;
    return v;
  }
  static Value Int(std::int64_t i) { return make(Kind::kInt, 0, Payload{.i = i}); }
  static Value Uint(std::uint64_t u) { return make(Kind::kUint, 0, Payload{.u = u}); }
  static Value Double(double d) { return make(Kind::kDouble, 0, Payload{.d = d}); }
  static Value String(std::string_view textKeptAliveByCaller) {
    return make(Kind::kString, textKeptAliveByCaller.size(), Payload{.text = textKeptAliveByCaller.data()});
  }
  static Value Array(std::span<const Value> keptAlive) {
    return make(Kind::kArray, keptAlive.size(), Payload{.elements = keptAlive.data()});
  }
  // The members must already be sorted by name and unique (see Arena::MakeObject).
  static Value Object(std::span<const Member> sortedUniqueKeptAlive) {
    return make(Kind::kObject, sortedUniqueKeptAlive.size(), Payload{.members = sortedUniqueKeptAlive.data()});
  }

  // Rewrites a value where it is stored, in storage that its document made for itself alone
  // (`slot` refers into the document, it is no copy). A member keeps its name.
  static void RewriteInPlace(const Value& slot, Value with) {
    auto& target = const_cast<Value&>(slot);
    target.kind_ = with.kind_;
    target.size_ = with.size_;
    target.u_ = with.u_;
  }

 private:
  union Payload {
    bool boolean;
    std::int64_t i;
    std::uint64_t u;
    double d;
    const char* text;
    const Value* elements;
    const Member* members;
  };
  static Value make(Kind kind, std::size_t size, Payload payload) {
    Value v;
    v.kind_ = kind;
    v.size_ = static_cast<std::uint32_t>(size);
    v.u_ = payload;
    return v;
  }

  friend class Member;
  Kind kind_ = Kind::kNull;
  std::uint8_t name_[3] = {0, 0, 0};  // the member's name, when this is a member's value
  std::uint32_t size_ = 0;
  Payload u_{.u = 0};
};

// A name and a value in 16 bytes: the name's number sits in the value's spare bytes.
class Member {
 public:
  Member() = default;
  // Takes `key` into the table of names; a program never makes the names it would need to fill
  // the table (see kParsedNameLimit), and would stop if it did.
  Member(std::string_view key, Value value);
  Member(NameId name, Value value) : value_(value) { setName(name); }

  std::string_view key() const { return NameText(name()); }
  NameId name() const { return NameId{value_.name_[0]} | NameId{value_.name_[1]} << 8 | NameId{value_.name_[2]} << 16; }
  const Value& value() const { return value_; }
  void SetValue(Value value) {
    const NameId keep = name();
    value_ = value;
    setName(keep);
  }

 private:
  void setName(NameId name) {
    value_.name_[0] = static_cast<std::uint8_t>(name);
    value_.name_[1] = static_cast<std::uint8_t>(name >> 8);
    value_.name_[2] = static_cast<std::uint8_t>(name >> 16);
  }
  Value value_;
};

static_assert(sizeof(Value) == 16);
static_assert(sizeof(Member) == 16);

inline std::span<const Member> Value::Members() const {
  return kind_ == Kind::kObject ? std::span<const Member>(u_.members, size_) : std::span<const Member>();
}

// Monotonic, chunked storage: what it hands out never moves and lives until the arena is
// destroyed, which frees it all at once. Not thread-safe.
class Arena {
 public:
  Arena() = default;
  Arena(Arena&&) noexcept = default;
  Arena& operator=(Arena&&) noexcept = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  std::string_view CopyString(std::string_view text);
  std::span<Value> NewValues(std::size_t n);
  std::span<Member> NewMembers(std::size_t n);
  // Sorts the members by name and keeps the last of each run of equal names (as a parsed object
  // does), in place; the object refers to the kept prefix of `members`.
  Value MakeObject(std::span<Member> members);
  // Copies the members into the arena first, then as MakeObject.
  Value CopyObject(std::span<const Member> members);
  Value CopyArray(std::span<const Value> elements);

  // Bytes handed out so far (for measurements).
  std::size_t BytesUsed() const { return used_; }

 private:
  void* allocate(std::size_t bytes, std::size_t align);

  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t nextChunk_ = 64 * 1024;
  std::size_t used_ = 0;
};

// The text, the arena and the root of one parsed document. Move-only; values taken from it stay
// valid while it lives, including after it is moved.
class Document {
 public:
  Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();

  const Value& root() const;
  Arena& arena();
  // Replaces the root, e.g. with a value built in arena().
  void SetRoot(Value value);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Parses one JSON document (surrounding white space allowed). The errors are those of Parse in
// json.h, with the same depth limit; numbers are kept as Parse keeps them (integers unsigned when
// not negative, signed when negative, as a double when they do not fit 64 bits). A document with
// more distinct member names than the table has room for is refused.
[[nodiscard]] Result<Document> ParseDocument(std::string text);
// The same, for a caller that still needs the text when it is no JSON: the text is used up (and
// left empty) when the parse succeeds, and stays as it was when it is refused. A large text is
// given back to the system behind the parser, page by page, so that the text and the document
// are not held whole together; only a large text whose names do not fit the table is refused
// after that, and left empty.
[[nodiscard]] Result<Document> ParseDocumentFrom(std::string& text);

// Hands the value to the writer, event by event; no stack per level of nesting.
void Write(TextWriter& writer, Value value);
// Through the writer: on one line, or indented by `indent` blanks a level from `level` on.
void AppendCompact(std::string& out, Value value);
void AppendIndented(std::string& out, Value value, int indent, int level = 0);
// As AppendIndented, handing the text to `spill` as it grows.
void AppendIndented(std::string& out, Value value, int indent, int level, const Spill& spill);
std::string WriteCompact(Value value);
std::string WriteIndented(Value value, int indent = 2);

// The kind of the value, to be named with TypeName.
JsonType TypeOf(Value value);

// Structural equality: numbers compare by value across their kinds.
bool Equal(Value a, Value b);

// A copy of the value whose arrays, objects and texts are in `arena`; no stack per level of
// nesting.
Value DeepCopy(Value value, Arena& arena);

// A number as the reference parser's own writer shows it in messages ("100.0", "1e-07", "-0.0"),
// which decoding errors have always quoted.
std::string ReferenceNumberText(Value number);

// A JSON value that keeps what it refers to: a copy of a value of another document, in storage of
// its own that copies share (it never changes). For the free-form members of models.
class OwnedValue {
 public:
  OwnedValue() = default;  // null
  explicit OwnedValue(Value from);

  Value get() const { return value_; }
  friend bool operator==(const OwnedValue& a, const OwnedValue& b) { return Equal(a.value_, b.value_); }

 private:
  std::shared_ptr<const Arena> storage_;
  Value value_;
};

}  // namespace vexa::platform::json
