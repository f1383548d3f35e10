#include "core/detailed_response.h"

#include "core/service_error.h"
#include "platform/json/json.h"
#include "platform/json/nlohmann_bridge.h"

namespace vexa::core {
namespace {

// Indents every line after the first by four blanks, for a value nested in our own object.
std::string nested(const nlohmann::json& value) {
  std::string text = platform::json::WriteIndented(value, 4);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out += c;
    if (c == '\n') out += "    ";  // strings never hold a raw line feed in JSON text
  }
  return out;
}

nlohmann::json resultAsJson(const ResultValue& result) {
  if (const auto* value = std::get_if<nlohmann::json>(&result)) return *value;
  if (const auto* text = std::get_if<std::string>(&result)) return nlohmann::json(*text);
  if (const auto* bytes = std::get_if<Bytes>(&result)) return nlohmann::json::binary(*bytes);
  if (const auto* document = std::get_if<JsonDocument>(&result); document && *document) {
    return platform::json::ToNlohmann((*document)->root());
  }
  if (const auto* model = std::get_if<ModelResult>(&result); model && *model) {
    platform::json::Arena arena;
    return platform::json::ToNlohmann((*model)->Build(arena));
  }
  return nullptr;  // nothing, or an unread stream
}

}  // namespace

ServiceError NewAuthenticationError(std::shared_ptr<DetailedResponse> response, const vexa::Error& err) {
  ServiceError error(err.message, std::move(response));
  error.kind = ServiceErrorKind::kAuthentication;
  return error;
}

const nlohmann::json* DetailedResponse::GetResultAsMap() const {
  const auto* value = std::get_if<nlohmann::json>(&Result);
  return value != nullptr && value->is_object() ? value : nullptr;
}

std::string DetailedResponse::String() const {
  nlohmann::json headers = nullptr;
  if (!Headers.empty()) {
    headers = nlohmann::json::object();
    for (const auto& [name, values] : Headers) headers[name] = values;
  }
  const nlohmann::json raw = RawResult ? nlohmann::json::binary(*RawResult) : nlohmann::json(nullptr);
  std::string out = "{\n    \"StatusCode\": " + std::to_string(StatusCode) + ",\n";
  out += "    \"Headers\": " + nested(headers) + ",\n";
  out += "    \"Result\": " + nested(resultAsJson(Result)) + ",\n";
  out += "    \"RawResult\": " + nested(raw) + "\n}\n";
  return out;
}

}  // namespace vexa::core
