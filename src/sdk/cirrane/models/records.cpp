#include "sdk/cirrane/models/records.h"

#include "platform/json/document.h"
#include "platform/json/json.h"
#include "sdk/cirrane/models/record_codec.h"

namespace vexa::sdk::cirrane::models {

namespace {

// The typed form of a record: its fields in the order of its field list, a text marked
// OmitEmptyText left out when empty.
template <class T>
Result<void> encodeValue(nlohmann::ordered_json& out, const T& value) {
  if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
    out = static_cast<int64_t>(value.count());
  } else if constexpr (std::is_same_v<T, Time>) {
    auto text = FormatRFC3339(value);
    if (!text) return std::unexpected(text.error());
    out = *text;
  } else if constexpr (platform::json::IsVector<T>::value) {
    out = nlohmann::ordered_json::array();
    for (const auto& item : value) {
      nlohmann::ordered_json element;
      if (auto encoded = encodeValue(element, item); !encoded) return encoded;
      out.push_back(std::move(element));
    }
  } else if constexpr (platform::json::HasFieldList<T>) {
    out = nlohmann::ordered_json::object();
    Result<void> status;
    platform::json::ForEachField<T>([&](const auto& field) {
      if (!status) return;
      const auto& member = value.*(field.member);
      if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>) {
        if (field.Has(platform::json::kOmitEmptyText) && member.empty()) return;
      }
      status = encodeValue(out[std::string(std::string_view(field.json))], member);
    });
    return status;
  } else {
    out = value;
  }
  return {};
}

template <class Record>
Result<nlohmann::ordered_json> encodeRecord(const Record& record) {
  nlohmann::ordered_json out;
  if (auto encoded = encodeValue(out, record); !encoded) return std::unexpected(encoded.error());
  return out;
}

template <class Record>
Result<std::string> marshalRecord(const Record& record) {
  auto json = encodeRecord(record);
  if (!json) return std::unexpected(json.error());
  return MarshalIndentJSON(*json);
}

Result<nlohmann::json> parseObject(const std::string& bytes) {
  try {
    auto value = nlohmann::json::parse(bytes);
    if (value.is_null()) return nlohmann::json::object();
    if (!value.is_object()) {
      return Fail(std::string("json: cannot unmarshal ") +
                  std::string(platform::json::TypeName(platform::json::TypeOf(value), codec::kCodecTypeWords)) +
                  " into a configuration record");
    }
    return value;
  } catch (const std::exception& e) {
    return Fail(JSONErrorText(e));
  }
}

// The typed fields of the file's text, which the raw map was read from already.
template <class Record>
Result<void> decodeInto(const std::string& bytes, Record& record) {
  auto parsed = platform::json::ParseDocument(bytes);
  if (!parsed) return std::unexpected(parsed.error());
  if (parsed->root().IsNull()) return {};
  return codec::DecodeRecord(parsed->root(), record, "");
}

template <class Record>
Result<RawMap> rawOf(const Record& record) {
  auto json = encodeRecord(record);
  if (!json) return std::unexpected(json.error());
  // Re-read into the sorted map: a raw write lists keys in ascending order.
  return RawMap::parse(json->dump());
}

}  // namespace

namespace {

// Two blanks a level, the output escapes, and numbers as the parser that reads the file back
// wrote them: a whole double stays a double.
template <class J>
std::string marshalIndent(const J& value) {
  std::string out;
  platform::json::TextWriter writer(out, {.indent = 2, .numbers = platform::json::Numbers::kReference});
  platform::json::Write(writer, value);
  return out;
}

}  // namespace

std::string MarshalIndentJSON(const nlohmann::ordered_json& value) {
  return marshalIndent(value);
}

std::string MarshalIndentJSON(const nlohmann::json& value) {
  return marshalIndent(value);
}

std::string JSONErrorText(const std::exception& error) {
  std::string text = error.what();
  // "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
  if (text.rfind("[json.exception.", 0) == 0) {
    const auto close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  // The parser quotes the text it read last, which may be part of a stored token; the line and
  // column say where the file is damaged without it.
  if (const auto quoted = text.find("; last read: "); quoted != std::string::npos) text.erase(quoted);
  return text;
}

Result<std::string> CirraneConfigData::Marshal() {
  return marshalRecord(*this);
}

Result<void> CirraneConfigData::Unmarshal(const std::string& bytes) {
  auto object = parseObject(bytes);
  if (!object) return std::unexpected(object.error());
  // Decode into a copy: a file that fails half-way leaves the record as it was.
  CirraneConfigData decoded = *this;
  auto done = decodeInto(bytes, decoded);
  if (!done) return done;
  *this = std::move(decoded);
  raw = std::move(*object);
  rawFromFile = true;
  return {};
}

Result<RawMap> CirraneConfigData::ToRawMap() const {
  return rawOf(*this);
}

Result<std::string> CFConfigData::Marshal() {
  ConfigVersion = kCurrentVersion;
  return marshalRecord(*this);
}

Result<void> CFConfigData::Unmarshal(const std::string& bytes) {
  auto object = parseObject(bytes);
  if (!object) return std::unexpected(object.error());
  CFConfigData decoded = *this;
  auto done = decodeInto(bytes, decoded);
  if (!done) return done;
  if (decoded.ConfigVersion != kCurrentVersion) {
    // A file of another format version is treated as empty.
    *this = CFConfigData{};
    return {};
  }
  *this = std::move(decoded);
  raw = std::move(*object);
  rawFromFile = true;
  return {};
}

Result<RawMap> CFConfigData::ToRawMap() const {
  return rawOf(*this);
}

}  // namespace vexa::sdk::cirrane::models
