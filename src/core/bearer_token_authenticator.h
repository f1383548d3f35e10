// A ready bearer token, sent as it is on every request.
#pragma once

#include <memory>
#include <string>

#include "core/authenticator.h"
#include "core/config_utils.h"

namespace vexa::core {

inline constexpr const char* AUTHTYPE_BEARER_TOKEN = "bearerToken";

class BearerTokenAuthenticator final : public Authenticator {
 public:
  explicit BearerTokenAuthenticator(std::string bearerToken) : BearerToken(std::move(bearerToken)) {}

  std::string BearerToken;

  std::string AuthenticationType() const override { return AUTHTYPE_BEARER_TOKEN; }
  // "Authorization: Bearer <token>", replacing an earlier value.
  [[nodiscard]] CallResult<void> Authenticate(Request& request) override;
  [[nodiscard]] Result<void> Validate() const override;
};

[[nodiscard]] Result<std::shared_ptr<BearerTokenAuthenticator>> NewBearerTokenAuthenticator(
    const std::string& bearerToken);
// From BEARER_TOKEN. A null map fails with "The 'properties' map cannot be nil."
[[nodiscard]] Result<std::shared_ptr<BearerTokenAuthenticator>> newBearerTokenAuthenticatorFromMap(
    const ServiceProperties* properties);

}  // namespace vexa::core
