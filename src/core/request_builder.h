// Builds one HTTP request: method, URL from the service URL and path pieces, headers, query
// parameters and a body (JSON, text, stream, URL-encoded form or multipart form).
//
//   RequestBuilder builder("GET");
//   if (auto ok = builder.ConstructHTTPURL(serviceURL, {"v1/profiles"}, {{id}}); !ok) ...
//   builder.AddQuery("version", version).AddHeader("Accept", "application/json");
//   auto request = builder.Build();
#pragma once

#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/request.h"
#include "platform/http/url.h"
#include "platform/result.h"

namespace vexa::core {

// An open file: its stream and the path it was opened with (whose last element names the
// file in a multipart part when no file name is given).
struct OpenFile {
  std::shared_ptr<std::istream> stream;
  std::string path;
};

// The value of a form entry or of a non-JSON body. The kinds, in the order they are checked:
//   std::shared_ptr<std::istream>  a readable stream: its bytes are copied
//   OpenFile                       an open file: its bytes are copied
//   std::string                    text (JSON-encoded as a string when the part is JSON)
//   const std::string*             a reference to text
//   nlohmann::json                 any value, written as JSON in a JSON part
//   std::monostate                 nothing (refused)
// Pass text as std::string, not as a string literal (which would be ambiguous).
using Contents = std::variant<std::monostate, std::string, const std::string*, std::shared_ptr<std::istream>, OpenFile,
                              nlohmann::json>;

struct FormData {
  std::string fileName;     // may be empty
  std::string contentType;  // may be empty; a JSON type makes the contents JSON-encoded
  Contents contents;
};

class RequestBuilder {
 public:
  explicit RequestBuilder(std::string method) : Method(std::move(method)) {}

  std::string Method;
  std::optional<platform::http::Url> URL;  // set by ConstructHTTPURL
  core::Headers Header;                    // names exactly as given
  RequestBody Body;                        // absent: no body
  platform::http::QueryValues Query;
  std::map<std::string, std::vector<FormData>> Form;

  // The service URL followed, for each position i, by "/" + pathSegments[i] (when not empty)
  // and "/" + pathParameters[i] (when there is one). Nothing is escaped here: a "/" in a
  // parameter adds a level; the path is encoded when the request is built.
  [[nodiscard]] Result<void> ConstructHTTPURL(
      std::string_view serviceURL, const std::vector<std::string>& pathSegments,
      const std::optional<std::vector<std::string>>& pathParameters = std::nullopt);

  // Adds one more value for `name`.
  RequestBuilder& AddQuery(const std::string& name, std::string value);
  // Adds the list's elements, converted by ConvertSlice and joined with ",", as one value.
  [[nodiscard]] Result<void> AddQuerySlice(const std::string& name, const nlohmann::json& slice);
  // Sets the header to this one value; the name is kept as given.
  RequestBuilder& AddHeader(const std::string& name, std::string value);
  // Adds one entry to a form field. An open file without a file name is named after its path.
  RequestBuilder& AddFormData(const std::string& fieldName, std::string fileName, std::string contentType,
                              Contents contents);

  // The value as compact JSON followed by one line feed.
  [[nodiscard]] Result<void> SetBodyContentJSON(const nlohmann::json& bodyContent);
  // The same with members in the order the value holds them.
  [[nodiscard]] Result<void> SetBodyContentJSON(const nlohmann::ordered_json& bodyContent);
  // A JSON body already written on one line.
  [[nodiscard]] Result<void> SetBodyContentJSONText(std::string bodyContent);
  [[nodiscard]] Result<void> SetBodyContentString(std::string bodyContent);
  [[nodiscard]] Result<void> SetBodyContentStream(std::shared_ptr<std::istream> bodyContent);
  // JSON content when present, else JSON patch content when present, else the non-JSON
  // content by its kind; `contentType` does not take part in the choice.
  [[nodiscard]] Result<void> SetBodyContent(std::string_view contentType,
                                            const std::optional<nlohmann::json>& jsonContent,
                                            const std::optional<nlohmann::json>& jsonPatchContent,
                                            const Contents& nonJSONContent);

  // The finished request: form body (if any field), URL with the service URL's query merged
  // with Query (names in byte order), the headers as stored.
  [[nodiscard]] Result<Request> Build();

 private:
  Result<void> buildUrlEncodedForm();
  Result<void> buildMultipartForm();
};

}  // namespace vexa::core
