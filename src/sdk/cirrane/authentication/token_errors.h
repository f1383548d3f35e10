// The errors of the host token clients: the token servers' refusals, typed, with translated
// texts, and every other failure as the REST client reported it.
#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <utility>
#include <variant>

#include "platform/result.h"
#include "sdk/common/rest/rest_errors.h"

namespace vexa::sdk::cirrane::authentication {

struct InvalidTokenError {
  std::string Description;
  std::string Text() const;
};

struct RefreshTokenExpiryError {
  std::string Description;
  std::string Text() const { return Description; }
};

struct InvalidGrantTypeError {
  std::string Description;
  std::string Text() const;
};

struct ServerError {
  int StatusCode = 0;
  std::string ErrorCode;
  std::string Description;
  std::string Text() const;
};

struct ExternalAuthenticationError {
  std::string ErrorCode;
  std::string ErrorMessage;
  std::string Text() const;
};

class TokenError {
 public:
  using Value = std::variant<common::rest::RestError, InvalidTokenError, RefreshTokenExpiryError, InvalidGrantTypeError,
                             ServerError, ExternalAuthenticationError>;

  template <class E>
  requires std::constructible_from<Value, E> TokenError(E error)
      : value_(std::move(error)) {}  // NOLINT(google-explicit-constructor)
  TokenError(const vexa::Error& plain) : value_(common::rest::RestError(plain)) {}  // NOLINT

  std::string Text() const {
    return std::visit([](const auto& error) { return error.Text(); }, value_);
  }
  // The error as one of its kinds; null when it is another.
  template <class E>
  const E* As() const {
    return std::get_if<E>(&value_);
  }
  const Value& Get() const { return value_; }

 private:
  Value value_;
};

template <class T>
using TokenResult = std::expected<T, TokenError>;

inline std::unexpected<TokenError> FailToken(TokenError error) {
  return std::unexpected<TokenError>(std::move(error));
}

class TokenRequest;

// What every host token client does: trade a token request for a token of its service.
template <class Token>
class TokenClient {
 public:
  virtual ~TokenClient() = default;
  [[nodiscard]] virtual TokenResult<Token> GetToken(const TokenRequest& request) = 0;
};

}  // namespace vexa::sdk::cirrane::authentication
