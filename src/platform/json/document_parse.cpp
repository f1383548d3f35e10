#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <simdjson.h>
#include <nlohmann/json.hpp>

#include "platform/json/document.h"
#include "platform/json/document_builder.h"
#include "platform/json/json.h"
#include "platform/json/parse_checks.h"

namespace vexa::platform::json {

// ---- DocumentBuilder ----

void DocumentBuilder::Add(Value value) {
  if (frames_.empty()) {
    root_ = value;
    return;
  }
  if (frames_.back().object) {
    members_.back().value = value;
  } else {
    values_.push_back(value);
  }
}

void DocumentBuilder::StartObject() {
  frames_.push_back({true, members_.size()});
}

void DocumentBuilder::Key(std::string_view stableKey) {
  members_.push_back({stableKey, {}});
}

void DocumentBuilder::EndObject() {
  const std::size_t start = frames_.back().start;
  frames_.pop_back();
  const auto pending = std::span<const Member>(members_).subspan(start);
  const Value object = arena_.CopyObject(pending);
  members_.resize(start);
  Add(object);
}

void DocumentBuilder::StartArray() {
  frames_.push_back({false, values_.size()});
}

void DocumentBuilder::EndArray() {
  const std::size_t start = frames_.back().start;
  frames_.pop_back();
  const Value array = arena_.CopyArray(std::span<const Value>(values_).subspan(start));
  values_.resize(start);
  Add(array);
}

namespace {

// Feeds the events of the reference parser into a DocumentBuilder. Its strings are temporary,
// so they are copied into the arena.
class SaxBuilder {
 public:
  explicit SaxBuilder(DocumentBuilder& builder, Arena& arena) : builder_(builder), arena_(arena) {}

  bool null() { return add(Value::Null()); }
  bool boolean(bool b) { return add(Value::Bool(b)); }
  bool number_integer(std::int64_t i) { return add(Value::Int(i)); }
  bool number_unsigned(std::uint64_t u) { return add(Value::Uint(u)); }
  bool number_float(double d, const std::string&) { return add(Value::Double(d)); }
  bool string(std::string& s) { return add(Value::String(arena_.CopyString(s))); }
  bool binary(nlohmann::json::binary_t&) { return false; }  // never produced by a text parse
  bool start_object(std::size_t) {
    builder_.StartObject();
    return true;
  }
  bool key(std::string& k) {
    builder_.Key(arena_.CopyString(k));
    return true;
  }
  bool end_object() {
    builder_.EndObject();
    return true;
  }
  bool start_array(std::size_t) {
    builder_.StartArray();
    return true;
  }
  bool end_array() {
    builder_.EndArray();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = CleanParseMessage(e.what());
    return false;
  }

  const std::optional<std::string>& error() const { return error_; }

 private:
  bool add(Value v) {
    builder_.Add(v);
    return true;
  }

  DocumentBuilder& builder_;
  Arena& arena_;
  std::optional<std::string> error_;
};

}  // namespace

// The reference parse: exact in every case the answer can hold, including the error texts.
Result<Value> ParseWithReference(std::string_view text, Arena& arena) {
  if (auto error = PrecheckError(text)) return Fail(std::move(*error));
  DocumentBuilder builder(arena);
  SaxBuilder sax(builder, arena);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax);
  } catch (const nlohmann::json::exception& e) {
    return Fail(CleanParseMessage(e.what()));
  }
  if (!ok) return Fail(sax.error().value_or("syntax error"));
  return builder.root();
}

namespace {

namespace dom = simdjson::dom;

// Walks a parsed simdjson document into the builder: strings and names are views into the
// string buffer that the caller keeps alive. Returns false where the fast parser's reading may
// differ from the reference: nesting beyond our limit.
bool buildFromFastParse(dom::element root, DocumentBuilder& builder) {
  struct ArrayFrame {
    dom::array::iterator next, end;
  };
  struct ObjectFrame {
    dom::object::iterator next, end;
  };
  std::vector<std::variant<ArrayFrame, ObjectFrame>> open;
  // Adds a scalar, or opens a container; false when the nesting is too deep.
  const auto visit = [&](dom::element e) {
    switch (e.type()) {
      case dom::element_type::ARRAY: {
        if (open.size() >= kMaxDepth) return false;
        const dom::array array = e.get_array().value_unsafe();
        builder.StartArray();
        open.emplace_back(ArrayFrame{array.begin(), array.end()});
        return true;
      }
      case dom::element_type::OBJECT: {
        if (open.size() >= kMaxDepth) return false;
        const dom::object object = e.get_object().value_unsafe();
        builder.StartObject();
        open.emplace_back(ObjectFrame{object.begin(), object.end()});
        return true;
      }
      case dom::element_type::INT64: {
        // The reference keeps every non-negative integer unsigned.
        const std::int64_t i = e.get_int64().value_unsafe();
        builder.Add(i < 0 ? Value::Int(i) : Value::Uint(static_cast<std::uint64_t>(i)));
        return true;
      }
      case dom::element_type::UINT64:
        builder.Add(Value::Uint(e.get_uint64().value_unsafe()));
        return true;
      case dom::element_type::DOUBLE:
        builder.Add(Value::Double(e.get_double().value_unsafe()));
        return true;
      case dom::element_type::STRING:
        builder.Add(Value::String(e.get_string().value_unsafe()));
        return true;
      case dom::element_type::BOOL:
        builder.Add(Value::Bool(e.get_bool().value_unsafe()));
        return true;
      case dom::element_type::NULL_VALUE:
        builder.Add(Value::Null());
        return true;
    }
    return false;
  };
  if (!visit(root)) return false;
  while (!open.empty()) {
    auto& top = open.back();
    if (auto* array = std::get_if<ArrayFrame>(&top)) {
      if (array->next == array->end) {
        open.pop_back();
        builder.EndArray();
        continue;
      }
      const dom::element e = *array->next;
      ++array->next;
      if (!visit(e)) return false;
      continue;
    }
    auto& object = std::get<ObjectFrame>(top);
    if (object.next == object.end) {
      open.pop_back();
      builder.EndObject();
      continue;
    }
    const dom::key_value_pair member = *object.next;
    ++object.next;
    builder.Key(member.key);
    if (!visit(member.value)) return false;
  }
  return true;
}

}  // namespace

Result<Document> ParseDocument(std::string text) {
  return ParseDocumentFrom(text);
}

Result<Document> ParseDocumentFrom(std::string& text) {
  // The fast parser reads up to SIMDJSON_PADDING bytes past the end of the text.
  if (text.capacity() < text.size() + simdjson::SIMDJSON_PADDING) {
    text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  }
  dom::document parsed;
  bool ok = false;
  {
    dom::parser parser;
    if (parser.allocate(text.size(), kMaxDepth + 1) == simdjson::SUCCESS) {
      ok = !parser.parse_into_document(parsed, text.data(), text.size(), false).error();
    }
    // The parser's index of the text goes here, before the document is built.
  }
  Document document;
  if (!ok) {
    // Whatever the fast parser refused goes to the reference parser, which gives the exact
    // error text, or reads what the fast one does not take (integers beyond 64 bits).
    auto root = ParseWithReference(text, document.arena());
    if (!root) return std::unexpected(std::move(root.error()));
    document.SetRoot(*root);
    return document;
  }
  std::string().swap(text);  // every value now lives in `parsed`
  DocumentBuilder builder(document.arena());
  // Nesting beyond the limit is what the reference parser's first check refuses.
  if (!buildFromFastParse(parsed.root(), builder)) return Fail("exceeded max depth");
  document.SetRoot(builder.root());
  // Strings and names are views into this buffer; the tape goes with `parsed`.
  document.keepStrings(std::move(parsed.string_buf));
  return document;
}

}  // namespace vexa::platform::json
