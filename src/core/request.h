// One HTTP request as the builder produces it and the base service sends it.
#pragma once

#include <string>
#include <string_view>

#include "core/detailed_response.h"
#include "platform/http/transport.h"
#include "platform/http/url.h"

namespace vexa::core {

// Absent, bytes in memory, or a stream read while sending.
using RequestBody = platform::http::Body;

struct Request {
  std::string Method;
  platform::http::Url URL;
  // Header names as the caller stored them; the helpers below use the canonical form.
  core::Headers Header;
  RequestBody Body;

  // Replaces the header's values with `value` (name in canonical form).
  void SetHeader(std::string_view name, std::string value);
  // Adds one more value (name in canonical form).
  void AddHeaderValue(std::string_view name, std::string value);
  // The first value under the canonical form of `name`, or "" when there is none.
  std::string GetHeader(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// The request as the transport sends it: each header value on its own line, in the order stored.
platform::http::Request ToTransportRequest(const Request& request);
platform::http::HeaderList ToTransportHeaders(const Request& request);

}  // namespace vexa::core
