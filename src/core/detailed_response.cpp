/*
 * Converts call results to JSON values and writes a whole response as indented text. String sends
 * the headers, the decoded result and the raw body through helpers that build values in one local
 * arena. Those values can refer to the arena or to the response itself, so both must outlive them.
 */
#include "core/detailed_response.h"

#include <span>

#include "core/call_error.h"
#include "platform/text/text.h"

namespace vexa::core {
namespace {

using platform::json::Value;

Value base64(const Bytes& bytes, platform::json::Arena& arena) {
  // The encoded text is a temporary, so it is copied into the arena before the value refers to it.
  return Value::String(arena.CopyString(
      platform::text::Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))));
}

Value headersValue(const core::Headers& headers, platform::json::Arena& arena) {
  if (headers.empty()) return Value::Null();
  // The map keeps its names unique and in byte order, as an object holds them.
  std::span<platform::json::Member> members = arena.NewMembers(headers.size());
  std::size_t i = 0;
  for (const auto& [name, values] : headers) {
    std::span<Value> texts = arena.NewValues(values.size());
    // Header texts are not copied, so the map must stay unchanged while the value is in use.
    for (std::size_t k = 0; k < values.size(); ++k) texts[k] = Value::String(values[k]);
    members[i++] = {name, Value::Array(texts)};
  }
  return Value::Object(members);
}

}  // namespace

Value ResultAsValue(const ResultValue& result, platform::json::Arena& arena) {
  if (const auto* bytes = std::get_if<Bytes>(&result)) return base64(*bytes, arena);
  // The variant may hold a null document pointer, which falls through to a JSON null.
  if (const auto* document = std::get_if<JsonDocument>(&result); document && *document) return (*document)->root();
  if (const auto* form = std::get_if<ResultForm>(&result)) return form->root;
  return Value::Null();
}

CallError NewAuthenticationError(std::shared_ptr<DetailedResponse> response, const vexa::Error& err) {
  CallError error(err.message, std::move(response));
  error.kind = CallErrorKind::kAuthentication;
  return error;
}

const platform::json::Value* DetailedResponse::GetResultAsMap() const {
  const auto* document = std::get_if<JsonDocument>(&Result);
  // The returned pointer leads into the document that Result shares, so it must not be used after
  // the last owner releases it.
  return document != nullptr && *document && (*document)->root().IsObject() ? &(*document)->root() : nullptr;
}

std::string DetailedResponse::String() const {
  platform::json::Arena arena;
  const auto member = [](std::string& out, std::string_view name, Value value, bool last) {
    out += "    ";
    platform::json::AppendQuoted(out, name);
    out += ": ";
    // Level 1 matches the four blanks written above, so nested lines are indented from the member
    // and not from the margin.
    platform::json::AppendIndented(out, value, 4, 1);
    out += last ? "\n" : ",\n";
  };
  std::string out = "{\n    \"StatusCode\": " + std::to_string(StatusCode) + ",\n";
  member(out, "Headers", headersValue(Headers, arena), false);
  member(out, "Result", ResultAsValue(Result, arena), false);
  member(out, "RawResult", RawResult ? base64(*RawResult, arena) : Value::Null(), true);
  out += "}\n";
  return out;
}

}  // namespace vexa::core
