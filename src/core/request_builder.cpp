#include "core/request_builder.h"

#include <optional>
#include <sstream>

#include "core/helpers.h"
#include "platform/http/composed_body.h"
#include "platform/http/multipart.h"
#include "platform/json/json.h"
#include "platform/os/input_file.h"

namespace vexa::core {

using platform::http::EncodeQuery;
using platform::http::ParseQuery;
using platform::http::ParseUrl;
using platform::http::QueryValues;

namespace {

constexpr std::string_view kFormUrlEncoded = "application/x-www-form-urlencoded";

// The result points into `contents` or at the caller's own string, so it must not outlive them. A
// null text reference also gives nullptr and is then handled like contents that are not text.
const std::string* textOf(const Contents& contents) {
  if (const auto* text = std::get_if<std::string>(&contents)) return text;
  if (const auto* ref = std::get_if<const std::string*>(&contents)) return *ref;
  return nullptr;
}

std::string typeNameOf(const Contents& contents) {
  // The numbers are positions in the Contents variant, so reordering its alternatives means
  // changing them here too.
  switch (contents.index()) {
    case 0:
      return "<nil>";
    case 5:
      return "nlohmann::json";
    default:
      return "unknown";
  }
}

// Both kinds of slash separate: "docs\a.txt" gives "a.txt". A path that ends in a slash gives "",
// and the part then goes out without a file name.
std::string lastPathElement(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A stream that is missing or failed before anything was read (a file that did not open) reads
// as nothing: copied, it would go out as an empty upload that the server takes for the file.
Result<void> requireOpen(const std::istream* in, const std::string& fieldName, const FormData& entry,
                         const std::string* path) {
  if (in != nullptr && !in->fail()) return {};
  std::string message = "Cannot read the form field '" + fieldName + "'";
  if (!entry.fileName.empty()) message += " (file \"" + entry.fileName + "\")";
  message += path != nullptr ? ": the file '" + *path + "' is not open" : ": its stream is not open";
  return Fail(message);
}

// A part's contents that are read while the body is sent, and the words that name them when
// that fails.
struct StreamedContents {
  std::shared_ptr<std::istream> stream;
  std::string label;
};

// Writes one entry's contents into a multipart part, in the documented order of checks; a stream
// or an open file is not copied but handed back, to be read while sending.
Result<std::optional<StreamedContents>> writePartContents(const std::string& fieldName, const FormData& entry,
                                                          std::string& out) {
  const std::string& contentType = entry.contentType;
  const Contents& contents = entry.contents;
  // Streams and files are handled before the content type is looked at, so their bytes go out
  // unchanged even in a part declared as JSON.
  if (const auto* stream = std::get_if<std::shared_ptr<std::istream>>(&contents)) {
    if (auto open = requireOpen(stream->get(), fieldName, entry, nullptr); !open) return std::unexpected(open.error());
    const auto* file = dynamic_cast<const platform::os::InputFile*>(stream->get());
    return StreamedContents{*stream, file != nullptr ? "the file '" + file->Path() + "'"
                                                     : "the stream of the form field '" + fieldName + "'"};
  }
  if (const auto* file = std::get_if<OpenFile>(&contents)) {
    if (auto open = requireOpen(file->stream.get(), fieldName, entry, &file->path); !open) {
      return std::unexpected(open.error());
    }
    return StreamedContents{file->stream, "the file '" + file->path + "'"};
  }
  // In a JSON part, text becomes a JSON string: hi is written as "hi" with its quotes, and text
  // that already holds JSON is quoted as a whole.
  if (IsJSONMimeType(contentType) || IsJSONPatchMimeType(contentType)) {
    if (const auto* text = textOf(contents)) {
      platform::json::AppendQuoted(out, *text);
    } else if (const auto* value = std::get_if<nlohmann::json>(&contents)) {
      platform::json::AppendCompact(out, *value);
    } else {
      return Fail("Error: unable to determine the type of 'content' provided");
    }
    out += '\n';
    // No value means that the contents are already in `out` and nothing is left to stream.
    return std::nullopt;
  }
  if (const auto* text = textOf(contents)) {
    out += *text;
    return std::nullopt;
  }
  // Reached by empty contents, a null text reference, and a JSON value in a part whose type is not
  // JSON.
  return Fail("Error: unable to determine the type of 'content' provided");
}

}  // namespace

Result<void> RequestBuilder::ConstructHTTPURL(std::string_view serviceURL, const std::vector<std::string>& pathSegments,
                                              const std::optional<std::vector<std::string>>& pathParameters) {
  if (serviceURL.empty()) return Fail("The service URL is required.");
  auto url = ParseUrl(serviceURL);
  if (!url) return Fail("There was an error parsing the service URL: " + url.error().Text());
  // Segments {"v1/users", "orders"} with parameters {"7"} append "/v1/users/7/orders". The loop
  // runs over the segments, so a parameter is used only when a segment has the same index; an
  // empty segment adds nothing itself but holds that place.
  for (std::size_t i = 0; i < pathSegments.size(); ++i) {
    if (!pathSegments[i].empty()) url->Path += "/" + pathSegments[i];
    if (pathParameters && i < pathParameters->size()) url->Path += "/" + (*pathParameters)[i];
  }
  // Assigned only after parsing succeeded, so a failed call keeps the earlier URL.
  URL = std::move(*url);
  return {};
}

RequestBuilder& RequestBuilder::AddQuery(const std::string& name, std::string value) {
  Query[name].push_back(std::move(value));
  return *this;
}

Result<void> RequestBuilder::AddQuerySlice(const std::string& name, const nlohmann::json& slice) {
  auto texts = ConvertSlice(slice);
  if (!texts) return std::unexpected(texts.error());
  std::string joined;
  for (std::size_t i = 0; i < texts->size(); ++i) {
    if (i > 0) joined += ',';
    joined += (*texts)[i];
  }
  Query[name].push_back(std::move(joined));
  return {};
}

RequestBuilder& RequestBuilder::AddHeader(const std::string& name, std::string value) {
  Header[name] = {std::move(value)};
  return *this;
}

RequestBuilder& RequestBuilder::AddFormData(const std::string& fieldName, std::string fileName, std::string contentType,
                                            Contents contents) {
  if (fileName.empty()) {
    // Must run before `contents` is moved into the entry below. A bare stream has no path to take
    // a name from.
    if (const auto* file = std::get_if<OpenFile>(&contents)) fileName = lastPathElement(file->path);
  }
  Form[fieldName].push_back(FormData{std::move(fileName), std::move(contentType), std::move(contents)});
  return *this;
}

Result<void> RequestBuilder::SetBodyContentJSON(const nlohmann::json& bodyContent) {
  std::string text;
  platform::json::AppendCompact(text, bodyContent);
  text += '\n';
  Body = std::move(text);
  return {};
}

Result<void> RequestBuilder::SetBodyContentJSON(const nlohmann::ordered_json& bodyContent) {
  std::string text;
  platform::json::AppendCompact(text, bodyContent);
  return SetBodyContentJSONText(std::move(text));
}

Result<void> RequestBuilder::SetBodyContentJSONText(std::string bodyContent) {
  bodyContent += '\n';
  Body = std::move(bodyContent);
  return {};
}

Result<void> RequestBuilder::SetBodyContentString(std::string bodyContent) {
  Body = std::move(bodyContent);
  return {};
}

Result<void> RequestBuilder::SetBodyContentStream(std::shared_ptr<std::istream> bodyContent) {
  Body = std::move(bodyContent);
  return {};
}

Result<void> RequestBuilder::SetBodyContent(std::string_view /*contentType*/,
                                            const std::optional<nlohmann::json>& jsonContent,
                                            const std::optional<nlohmann::json>& jsonPatchContent,
                                            const Contents& nonJSONContent) {
  // A JSON null counts as not given, so the choice moves on to the patch and then to the non-JSON
  // content.
  if (jsonContent && !jsonContent->is_null()) return SetBodyContentJSON(*jsonContent);
  if (jsonPatchContent && !jsonPatchContent->is_null()) {
    return SetBodyContentJSON(*jsonPatchContent);
  }
  if (const auto* text = textOf(nonJSONContent)) return SetBodyContentString(*text);
  if (const auto* stream = std::get_if<std::shared_ptr<std::istream>>(&nonJSONContent)) {
    return SetBodyContentStream(*stream);
  }
  if (const auto* file = std::get_if<OpenFile>(&nonJSONContent)) {
    return SetBodyContentStream(file->stream);
  }
  return Fail("Invalid type for non-JSON body content: " + typeNameOf(nonJSONContent));
}

Result<void> RequestBuilder::buildUrlEncodedForm() {
  QueryValues pairs;
  for (const auto& [name, entries] : Form) {
    for (const FormData& entry : entries) {
      const std::string* text = textOf(entry.contents);
      // URL-encoded forms hold only text, so one stream, file or JSON value fails the whole form
      // and leaves Body as it was. An entry's file name and content type are not used.
      if (text == nullptr) {
        return Fail("The form field '" + name + "' must be text in a URL-encoded form");
      }
      pairs[name].push_back(*text);
    }
  }
  Body = EncodeQuery(pairs);
  return {};
}

// The text pieces (boundaries, part headers, small parts) are held in memory; streams and files
// are read in place while the body is sent, so that an upload never holds a file in memory.
Result<void> RequestBuilder::buildMultipartForm() {
  platform::http::MultipartFrame frame;
  std::string body;
  std::shared_ptr<platform::http::ComposedBody> composed;
  for (const auto& [fieldName, entries] : Form) {
    for (const FormData& entry : entries) {
      // Names go in as given, without quoting or escaping.
      std::string disposition = "form-data; name=\"" + fieldName + "\"";
      if (!entry.fileName.empty()) disposition += "; filename=\"" + entry.fileName + "\"";
      frame.BeginPart(body, disposition, entry.contentType);
      auto streamed = writePartContents(fieldName, entry, body);
      if (!streamed) return std::unexpected(streamed.error());
      if (*streamed) {
        if (!composed) composed = std::make_shared<platform::http::ComposedBody>();
        composed->AddText(std::move(body));
        body.clear();
        composed->AddStream((*streamed)->stream, std::move((*streamed)->label));
      }
    }
  }
  frame.End(body);
  Header["Content-Type"] = {frame.ContentType()};
  if (composed) {
    composed->AddText(std::move(body));
    Body = std::shared_ptr<std::istream>(std::move(composed));
  } else {
    Body = std::move(body);
  }
  return {};
}

Result<Request> RequestBuilder::Build() {
  // The form comes first because encoding it sets Body, and for multipart also the Content-Type
  // header, which are both copied into the request further down.
  if (!Form.empty()) {
    const auto contentType = Header.find("Content-Type");
    // The whole value must match: with a charset parameter added, the form is built as multipart.
    const bool urlEncoded =
        contentType != Header.end() && !contentType->second.empty() && contentType->second.front() == kFormUrlEncoded;
    if (auto ok = urlEncoded ? buildUrlEncodedForm() : buildMultipartForm(); !ok) {
      return std::unexpected(ok.error());
    }
  }
  if (!URL) return Fail("The service URL is required.");
  Request request;
  request.Method = Method;
  request.URL = *URL;
  auto query = ParseQuery(URL->RawQuery);
  if (!query) return std::unexpected(query.error());
  for (const auto& [name, values] : Query) {
    // Values from the service URL stay ahead of added ones: "?a=1" plus AddQuery("a", "2") gives
    // `a` the values 1 and 2.
    auto& merged = (*query)[name];
    merged.insert(merged.end(), values.begin(), values.end());
  }
  // Only the request's copy of the URL gets the merged query. Writing it to the builder's URL
  // would add the same parameters again on a second Build.
  request.URL.RawQuery = EncodeQuery(*query);
  request.Header = Header;
  request.Body = Body;
  return request;
}

}  // namespace vexa::core
