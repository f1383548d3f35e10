/*
 * Stores and finds headers under the canonical form of their name, and flattens a finished request
 * for the transport, which takes a list of name and value pairs instead of value lists.
 */
#include "core/request.h"

namespace vexa::core {

void Request::SetHeader(std::string_view name, std::string value) {
  Header[platform::http::CanonicalHeaderKey(name)] = {std::move(value)};
}

void Request::AddHeaderValue(std::string_view name, std::string value) {
  Header[platform::http::CanonicalHeaderKey(name)].push_back(std::move(value));
}

std::string Request::GetHeader(std::string_view name) const {
  const auto it = Header.find(platform::http::CanonicalHeaderKey(name));
  // An entry with an empty value list counts as no header, here and in HasHeader; without the
  // second test, front() would be called on an empty list.
  if (it == Header.end() || it->second.empty()) return {};
  return it->second.front();
}

bool Request::HasHeader(std::string_view name) const {
  const auto it = Header.find(platform::http::CanonicalHeaderKey(name));
  return it != Header.end() && !it->second.empty();
}

platform::http::Request ToTransportRequest(const Request& request) {
  platform::http::Request out;
  out.method = request.Method;
  out.url = request.URL.String();
  out.headers = ToTransportHeaders(request);
  out.body = request.Body;
  return out;
}

platform::http::HeaderList ToTransportHeaders(const Request& request) {
  platform::http::HeaderList headers;
  for (const auto& [name, values] : request.Header) {
    for (const std::string& value : values) headers.emplace_back(name, value);
  }
  return headers;
}

}  // namespace vexa::core
