// The error value of a service call.
//
// Functions of the core that cannot come with an answer return vexa::Result<T> (message only).
// A call that may come with the server's answer returns CallResult<T>, whose error carries
// the message and, where there is one, the DetailedResponse of the answer (an error answer of
// the service, a body that did not decode, the token server's refusal).
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <utility>

#include "platform/result.h"

namespace vexa::core {

struct DetailedResponse;

enum class CallErrorKind {
  kGeneral,
  // A token authenticator's refusal: the token server answered with an error (see
  // NewAuthenticationError). The base service passes its response on to the caller.
  kAuthentication,
  // A successful answer that did not decode into the operation's model. The response still
  // holds the answer as it came, and the text names the member that did not fit.
  kDecoding,
};

struct CallError {
  std::string message;
  std::shared_ptr<DetailedResponse> response;  // null when no answer came with the error
  CallErrorKind kind = CallErrorKind::kGeneral;

  CallError() = default;
  explicit CallError(std::string text, std::shared_ptr<DetailedResponse> answer = nullptr)
      : message(std::move(text)), response(std::move(answer)) {}
  // A plain error of the lower layers, as the error of a call without an answer.
  explicit CallError(const vexa::Error& plain) : message(plain.message) {}

  const std::string& Text() const { return message; }
  bool IsAuthenticationError() const { return kind == CallErrorKind::kAuthentication; }
};

template <class T>
using CallResult = std::expected<T, CallError>;

inline std::unexpected<CallError> FailCall(std::string message, std::shared_ptr<DetailedResponse> response = nullptr) {
  return std::unexpected<CallError>(CallError(std::move(message), std::move(response)));
}

// The error a token authenticator returns when the token server refuses: the token server's
// answer and the underlying error, whose text is the error's text.
CallError NewAuthenticationError(std::shared_ptr<DetailedResponse> response, const vexa::Error& err);

}  // namespace vexa::core
