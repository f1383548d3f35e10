#include "sdk/common/rest/rest_request.h"

#include <fstream>
#include <sstream>

#include "platform/http/multipart.h"
#include "platform/json/json.h"
#include "platform/text/text.h"

namespace vexa::sdk::common::rest {
namespace {

using platform::http::CanonicalHeaderKey;

// Names and file names in a Content-Disposition are quoted strings.
std::string escapeQuotes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // The backslash is escaped along with the quote; otherwise a name ending in a backslash would
    // swallow the closing quote of the header value.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// Accepts an HTTP token: at least one character, visible ASCII only, no separators. "GET" passes,
// "GE T" and an empty text do not.
bool isToken(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || std::string_view("\"(),/:;<=>?@[\\]{}").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// Only file streams have close(), so the casts look for them behind the base class; a string
// stream is left alone. Closing frees the file even while a caller still shares the pointer.
void closeIfFile(std::istream& stream) {
  if (auto* file = dynamic_cast<std::ifstream*>(&stream)) file->close();
  if (auto* file = dynamic_cast<std::fstream*>(&stream)) file->close();
}

struct MultipartBody {
  std::string contentType;
  std::string bytes;
};

Result<MultipartBody> buildMultipart(std::map<std::string, std::vector<rest::File>>& files, const Values& fields) {
  platform::http::MultipartFrame frame;
  std::string body;
  std::optional<Error> firstError;
  for (auto& [field, list] : files) {
    for (auto& file : list) {
      const std::string type = file.Type.empty() ? "application/octet-stream" : file.Type;
      frame.BeginPart(
          body, "form-data; name=\"" + escapeQuotes(field) + "\"; filename=\"" + escapeQuotes(file.Name) + "\"", type);
      if (!file.Content) {
        if (!firstError) firstError = Error("multipart: file \"" + file.Name + "\" has no content");
        continue;
      }
      std::ostringstream copy;
      copy << file.Content->rdbuf();
      if (file.Content->bad()) {
        if (!firstError) firstError = Error("multipart: reading file \"" + file.Name + "\" failed");
      }
      body += copy.str();
      closeIfFile(*file.Content);
    }
  }
  if (firstError) return std::unexpected(*firstError);
  for (const auto& [name, values] : fields) {
    for (const auto& value : values) {
      frame.BeginPart(body, "form-data; name=\"" + escapeQuotes(name) + "\"");
      body += value;
    }
  }
  frame.End(body);
  return MultipartBody{frame.ContentType(), std::move(body)};
}

// Whether every text of the value, member names included, is valid UTF-8: JSON text cannot carry
// any other.
bool allTextsValid(const nlohmann::json& value) {
  if (value.is_string()) return platform::text::IsValidUtf8(value.get_ref<const std::string&>());
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) {
      if (!platform::text::IsValidUtf8(name) || !allTextsValid(member)) return false;
    }
  }
  if (value.is_array()) {
    for (const auto& element : value) {
      if (!allTextsValid(element)) return false;
    }
  }
  // Reached by numbers, booleans and null, and by texts' containers once each member has passed.
  return true;
}

// A stream is handed on by its shared pointer without being read here. Of the alternatives, only
// JSON can fail.
Result<platform::http::Body> customBody(const BodyValue& body) {
  if (std::holds_alternative<std::monostate>(body)) return platform::http::Body{};
  if (const auto* bytes = std::get_if<Bytes>(&body))
    return platform::http::Body{std::string(bytes->begin(), bytes->end())};
  if (const auto* text = std::get_if<std::string>(&body)) return platform::http::Body{*text};
  if (const auto* stream = std::get_if<std::shared_ptr<std::istream>>(&body)) return platform::http::Body{*stream};
  const nlohmann::json& json = std::get<nlohmann::json>(body);
  if (!allTextsValid(json)) return Fail("Invalid JSON request: a text in the body is not valid UTF-8");
  // On one line, as the body was given: quotes, backslashes and controls escaped, nothing else.
  std::string text;
  platform::json::TextWriter writer(
      text, {.escapes = platform::json::Escapes::kMinimal, .numbers = platform::json::Numbers::kReference});
  platform::json::Write(writer, json);
  return platform::http::Body{std::move(text)};
}

}  // namespace

Request& Request::Method(std::string method) {
  method_ = std::move(method);
  return *this;
}

// The canonical key lets spellings that differ in case share one entry, which Build relies on when
// it replaces "Content-Type".
Request& Request::Add(const std::string& key, const std::string& value) {
  header_[CanonicalHeaderKey(key)].push_back(value);
  return *this;
}

Request& Request::Set(const std::string& key, const std::string& value) {
  header_[CanonicalHeaderKey(key)] = {value};
  return *this;
}

Request& Request::Query(const std::string& key, const std::string& value) {
  queryParams_[key].push_back(value);
  return *this;
}

Request& Request::Field(const std::string& key, const std::string& value) {
  formParams_[key].push_back(value);
  return *this;
}

Request& Request::Fields(const Values& form) {
  for (const auto& [key, values] : form) {
    // A key with an empty value list adds nothing, so it does not turn the body into a form.
    for (const auto& value : values) Field(key, value);
  }
  return *this;
}

Request& Request::File(const std::string& name, rest::File file) {
  files_[name].push_back(std::move(file));
  return *this;
}

Request& Request::Body(BodyValue body) {
  body_ = std::move(body);
  return *this;
}

Result<platform::http::Request> Request::Build() {
  platform::http::Request out;
  out.method = method_.empty() ? "GET" : method_;
  if (!isToken(out.method)) return Fail("invalid method \"" + out.method + "\"");

  if (!rawUrl_.empty() && !queryParams_.empty()) {
    auto url = AddQuery(rawUrl_, queryParams_);
    if (!url) return std::unexpected(url.error());
    out.url = std::move(*url);
  } else {
    out.url = rawUrl_;
  }

  rest::Header header = header_;
  if (!files_.empty()) {
    auto multipart = buildMultipart(files_, formParams_);
    if (!multipart) return std::unexpected(multipart.error());
    header["Content-Type"] = {multipart->contentType};
    out.body = std::move(multipart->bytes);
  } else if (formParams_.empty()) {
    auto body = customBody(body_);
    if (!body) return std::unexpected(body.error());
    out.body = std::move(*body);
  } else {
    out.body = platform::http::EncodeQuery(formParams_);
    header["Content-Type"] = {"application/x-www-form-urlencoded"};
  }

  for (const auto& [name, values] : header) {
    for (const auto& value : values) out.headers.emplace_back(name, value);
  }
  return out;
}

Request GetRequest(std::string rawUrl) {
  return Request(std::move(rawUrl), "GET");
}
Request PostRequest(std::string rawUrl) {
  return Request(std::move(rawUrl), "POST");
}
Request PutRequest(std::string rawUrl) {
  return Request(std::move(rawUrl), "PUT");
}
Request PatchRequest(std::string rawUrl) {
  return Request(std::move(rawUrl), "PATCH");
}
Request DeleteRequest(std::string rawUrl) {
  return Request(std::move(rawUrl), "DELETE");
}

}  // namespace vexa::sdk::common::rest
