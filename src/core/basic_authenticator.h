// Basic authentication with a user name and a password on every request.
#pragma once

#include <memory>
#include <string>

#include "core/authenticator.h"
#include "core/config_utils.h"

namespace vexa::core {

inline constexpr const char* AUTHTYPE_BASIC = "basic";

class BasicAuthenticator final : public Authenticator {
 public:
  BasicAuthenticator(std::string username, std::string password)
      : Username(std::move(username)), Password(std::move(password)) {}

  std::string Username;
  std::string Password;

  std::string AuthenticationType() const override { return AUTHTYPE_BASIC; }
  // "Authorization: Basic <Base64 of user:password>".
  [[nodiscard]] CallResult<void> Authenticate(Request& request) override;
  // Both present, neither wrapped in "{", "}" or "\"".
  [[nodiscard]] Result<void> Validate() const override;
};

// Fills the fields and validates them; on failure only the error is returned.
[[nodiscard]] Result<std::shared_ptr<BasicAuthenticator>> NewBasicAuthenticator(const std::string& username,
                                                                                const std::string& password);
// From USERNAME and PASSWORD. A null map fails with "The 'properties' map cannot be nil."
[[nodiscard]] Result<std::shared_ptr<BasicAuthenticator>> newBasicAuthenticatorFromMap(
    const ServiceProperties* properties);

}  // namespace vexa::core
