// A request to a host platform endpoint, collected step by step and built into one HTTP
// request: address with query, headers, and a form, multipart or custom body.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http/transport.h"
#include "platform/result.h"
#include "sdk/common/rest/form.h"

namespace vexa::sdk::common::rest {

// Header name (canonical form) -> values in the order added.
using Header = std::map<std::string, std::vector<std::string>>;

// A file sent as one part of a multipart body.
struct File {
  std::string Name;                       // the file name announced in the part
  std::shared_ptr<std::istream> Content;  // read when the body is built
  std::string Type;                       // the part's content type; empty: application/octet-stream
};

// Raw bytes, as opposed to text.
using Bytes = std::vector<std::uint8_t>;

// A custom body: none, bytes, text, a stream, or a value sent as its JSON encoding.
using BodyValue = std::variant<std::monostate, Bytes, std::string, std::shared_ptr<std::istream>, nlohmann::json>;

class Request {
 public:
  explicit Request(std::string rawUrl = {}, std::string method = "GET")
      : method_(std::move(method)), rawUrl_(std::move(rawUrl)) {}

  Request& Method(std::string method);
  // Appends a value to a header (name in canonical form).
  Request& Add(const std::string& key, const std::string& value);
  // Replaces a header by the single value.
  Request& Set(const std::string& key, const std::string& value);
  // Appends a query parameter value.
  Request& Query(const std::string& key, const std::string& value);
  // Appends a form field value.
  Request& Field(const std::string& key, const std::string& value);
  // Appends every value of the form, field by field.
  Request& Fields(const Values& form);
  // Appends a file under the field name; any file makes the body multipart.
  Request& File(const std::string& name, rest::File file);
  Request& Body(BodyValue body);
  Request& Body(const char* text) { return Body(BodyValue(std::string(text))); }

  // The HTTP request. File contents are read (and file streams closed) here, so a request with
  // files is built once.
  [[nodiscard]] Result<platform::http::Request> Build();

  const std::string& GetMethod() const { return method_; }
  const std::string& RawURL() const { return rawUrl_; }
  const rest::Header& GetHeader() const { return header_; }

 private:
  std::string method_;
  std::string rawUrl_;
  rest::Header header_;
  Values queryParams_;
  Values formParams_;
  std::map<std::string, std::vector<rest::File>> files_;
  BodyValue body_;
};

// Requests with their method set.
Request GetRequest(std::string rawUrl);
Request PostRequest(std::string rawUrl);
Request PutRequest(std::string rawUrl);
Request PatchRequest(std::string rawUrl);
Request DeleteRequest(std::string rawUrl);

}  // namespace vexa::sdk::common::rest
