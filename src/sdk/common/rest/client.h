// The host REST client: sends a Request with default headers and decodes the answer.
#pragma once

#include <functional>
#include <memory>
#include <ostream>

#include <nlohmann/json_fwd.hpp>

#include "platform/http/transport.h"
#include "platform/result.h"
#include "sdk/common/rest/rest_errors.h"
#include "sdk/common/rest/rest_request.h"

namespace vexa::sdk::common::rest {

// Where Do puts an answer's body: nowhere (absent), into a stream, or through a JSON decoder.
class Target {
 public:
  Target() = default;
  static Target Stream(std::ostream& out);
  // The body is parsed as JSON and handed to the decoder, whose error is the call's error.
  static Target Decoder(std::function<Result<void>(const nlohmann::json&)> decode);
  // The body parsed into a JSON value.
  static Target JSON(nlohmann::json& out);

  bool Present() const { return stream_ != nullptr || static_cast<bool>(decode_); }

 private:
  friend class Client;
  std::ostream* stream_ = nullptr;
  std::function<Result<void>(const nlohmann::json&)> decode_;
};

class Client {
 public:
  Client() = default;
  explicit Client(std::shared_ptr<platform::http::Transport> httpClient, rest::Header defaultHeader = {})
      : HTTPClient(std::move(httpClient)), DefaultHeader(std::move(defaultHeader)) {}

  // Builds and sends the request. Headers of DefaultHeader that the request lacks are added, and
  // Accept and Content-Type default to application/json. A status outside 200 to 299 is an
  // ErrorResponse unless errV is present and decodes the body; a successful answer goes to respV
  // (an empty body that was to be decoded is ErrEmptyResponseBody).
  [[nodiscard]] RestResult<platform::http::Response> Do(Request& request, const Target& respV = {},
                                                        const Target& errV = {});

  std::shared_ptr<platform::http::Transport> HTTPClient;  // absent: the platform's default client
  rest::Header DefaultHeader;
};

// The platform's default HTTP client, shared by every Client without its own.
std::shared_ptr<platform::http::Transport> DefaultHTTPClient();

}  // namespace vexa::sdk::common::rest
