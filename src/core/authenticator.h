// The interface through which a service authenticates its requests.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/call_error.h"
#include "core/request.h"

namespace vexa::core {

inline constexpr const char* AUTHTYPE_NOAUTH = "noAuth";

class Authenticator {
 public:
  virtual ~Authenticator() = default;
  // The kind of authenticator, e.g. "noAuth".
  virtual std::string AuthenticationType() const = 0;
  // Adds the credentials to the request (typically the Authorization header). A token
  // authenticator whose token server refuses returns an error made by NewAuthenticationError.
  [[nodiscard]] virtual CallResult<void> Authenticate(Request& request) = 0;
  // Whether Authenticate would now wait for a server (a token authenticator without a valid
  // token): the service's connection is then made while it does.
  virtual bool WaitsForServer() const { return false; }
  // Checks the configuration; the base service refuses an authenticator that fails.
  [[nodiscard]] virtual Result<void> Validate() const = 0;
};

// The authenticator when its configuration passes Validate(), else the validation error.
template <class A>
[[nodiscard]] Result<std::shared_ptr<A>> Validated(std::shared_ptr<A> authenticator) {
  if (auto valid = authenticator->Validate(); !valid) return std::unexpected(valid.error());
  return authenticator;
}

}  // namespace vexa::core
