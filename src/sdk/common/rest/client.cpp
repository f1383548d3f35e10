/*
 * Sends a REST request and sorts its answer. Client::Do builds the request, fills in the headers
 * it lacks, makes the round trip and then lets the status decide which Target gets the body.
 * Failures come back as results: decodeBody catches the JSON library's exceptions, both from
 * parsing and from the decoder.
 */
#include "sdk/common/rest/client.h"

#include <mutex>

#include <nlohmann/json.hpp>

namespace vexa::sdk::common::rest {
namespace {

using platform::http::CanonicalHeaderKey;

bool hasHeader(const platform::http::Request& request, const std::string& canonicalName) {
  for (const auto& [name, value] : request.headers) {
    if (CanonicalHeaderKey(name) == canonicalName) return true;
  }
  return false;
}

// Cuts the library's tag off the message: "[json.exception.type_error.302] type must be string"
// becomes "type must be string". Other texts stay whole.
std::string jsonErrorText(const std::exception& error) {
  std::string text = error.what();
  if (text.rfind("[json.exception.", 0) == 0) {
    const auto close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  return text;
}

Result<void> decodeBody(const std::string& body, const std::function<Result<void>(const nlohmann::json&)>& decode) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& e) {
    return Fail(jsonErrorText(e));
  }
  try {
    return decode(value);
  } catch (const nlohmann::json::exception& e) {
    return Fail(jsonErrorText(e));
  }
}

}  // namespace

Target Target::Stream(std::ostream& out) {
  Target target;
  target.stream_ = &out;
  return target;
}

Target Target::Decoder(std::function<Result<void>(const nlohmann::json&)> decode) {
  Target target;
  target.decode_ = std::move(decode);
  return target;
}

Target Target::JSON(nlohmann::json& out) {
  // The decoder holds `out` by reference, so the variable must live until Do has returned. It is
  // left untouched when the body does not parse.
  return Decoder([&out](const nlohmann::json& value) -> Result<void> {
    out = value;
    return {};
  });
}

std::shared_ptr<platform::http::Transport> DefaultHTTPClient() {
  static std::once_flag once;
  static std::shared_ptr<platform::http::Transport> client;
  // Threads that arrive together wait for one client and share it. If making it throws, the next
  // call tries again.
  std::call_once(once, [] { client = platform::http::NewCurlTransport(); });
  return client;
}

RestResult<platform::http::Response> Client::Do(Request& request, const Target& respV, const Target& errV) {
  auto built = request.Build();
  if (!built) return std::unexpected(RestError(built.error()));
  platform::http::Request& httpRequest = *built;

  for (const auto& [name, values] : DefaultHeader) {
    const std::string canonical = CanonicalHeaderKey(name);
    // Tested once for each name, before its values go in, so a default with two values adds both.
    if (hasHeader(httpRequest, canonical)) continue;
    for (const auto& value : values) httpRequest.headers.emplace_back(canonical, value);
  }
  // Comes after DefaultHeader, so a client's own Accept or Content-Type wins over these.
  if (!hasHeader(httpRequest, "Accept")) httpRequest.headers.emplace_back("Accept", "application/json");
  if (!hasHeader(httpRequest, "Content-Type")) httpRequest.headers.emplace_back("Content-Type", "application/json");

  const auto transport = HTTPClient ? HTTPClient : DefaultHTTPClient();
  auto answer = transport->RoundTrip(httpRequest);
  if (!answer) return std::unexpected(RestError(answer.error().message));
  // A body cut short is never taken for the whole answer, whatever the status.
  if (answer->bodyError) return std::unexpected(RestError("Error reading response: " + *answer->bodyError));

  const std::string& body = answer->body;
  if (answer->statusCode < 200 || answer->statusCode > 299) {
    // An error status the decoder accepts is returned as an answer, so the caller must look at
    // statusCode. An empty body, a stream as errV or a failed decode ends in ErrorResponse.
    if (!body.empty() && errV.decode_ && decodeBody(body, errV.decode_)) return std::move(*answer);
    return std::unexpected(RestError(ErrorResponse{answer->statusCode, body}));
  }

  if (respV.stream_ != nullptr) {
    *respV.stream_ << body;
    if (!*respV.stream_) return std::unexpected(RestError("Error writing response"));
    return std::move(*answer);
  }
  if (respV.decode_) {
    // Matters only for a decoder: an empty body sent to a stream succeeds.
    if (body.empty()) return std::unexpected(ErrEmptyResponseBody());
    if (auto decoded = decodeBody(body, respV.decode_); !decoded) return std::unexpected(RestError(decoded.error()));
  }
  return std::move(*answer);
}

}  // namespace vexa::sdk::common::rest
