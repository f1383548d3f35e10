// The errors of the host REST client.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "platform/result.h"

namespace vexa::sdk::common::rest {

// An answer with a status outside 200 to 299: its status code and its body as text.
struct ErrorResponse {
  int StatusCode = 0;
  std::string Message;

  std::string Text() const {
    return "Error response from server. Status code: " + std::to_string(StatusCode) + "; message: " + Message;
  }
};

inline constexpr const char* kEmptyResponseBodyText = "empty response body";

// A failed call: a plain failure (building, sending, reading, decoding), the server's error
// answer, or a successful answer without the body that was to be decoded.
class RestError {
 public:
  enum class Kind { kGeneral, kErrorResponse, kEmptyResponseBody };

  RestError() = default;
  explicit RestError(std::string text) : text_(std::move(text)) {}
  RestError(const vexa::Error& plain) : text_(plain.Text()) {}  // NOLINT(google-explicit-constructor)
  explicit RestError(ErrorResponse response) : kind_(Kind::kErrorResponse), response_(std::move(response)) {}

  Kind ErrorKind() const { return kind_; }
  std::string Text() const { return response_ ? response_->Text() : text_; }
  // The server's error answer; null for other errors.
  const ErrorResponse* Response() const { return response_ ? &*response_ : nullptr; }
  bool IsEmptyResponseBody() const { return kind_ == Kind::kEmptyResponseBody; }

  static RestError EmptyResponseBody() {
    RestError error(kEmptyResponseBodyText);
    error.kind_ = Kind::kEmptyResponseBody;
    return error;
  }

 private:
  Kind kind_ = Kind::kGeneral;
  std::string text_;
  std::optional<ErrorResponse> response_;
};

// The error of a successful answer whose empty body was to be decoded.
inline RestError ErrEmptyResponseBody() {
  return RestError::EmptyResponseBody();
}

template <class T>
using RestResult = std::expected<T, RestError>;

}  // namespace vexa::sdk::common::rest
