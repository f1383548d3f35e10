/*
 * Sends a stored token in the Authorization header and builds authenticators that hold a non-empty
 * token. The map factory goes through the plain one, which runs Validate before handing the object
 * out. Authenticate sends the field as it stands at that moment, without checking it again.
 */
#include "core/bearer_token_authenticator.h"

#include "core/token_authenticator.h"

namespace vexa::core {

CallResult<void> BearerTokenAuthenticator::Authenticate(Request& request) {
  request.SetHeader("Authorization", "Bearer " + BearerToken);
  return {};
}

Result<void> BearerTokenAuthenticator::Validate() const {
  if (BearerToken.empty()) return Fail(RequiredPropertyMessage("BearerToken"));
  return {};
}

Result<std::shared_ptr<BearerTokenAuthenticator>> NewBearerTokenAuthenticator(const std::string& bearerToken) {
  auto authenticator = std::make_shared<BearerTokenAuthenticator>(bearerToken);
  if (auto valid = authenticator->Validate(); !valid) return std::unexpected(valid.error());
  return authenticator;
}

Result<std::shared_ptr<BearerTokenAuthenticator>> newBearerTokenAuthenticatorFromMap(
    const ServiceProperties* properties) {
  if (properties == nullptr) return Fail(ERRORMSG_PROPS_MAP_NIL);
  const auto it = properties->find("BEARER_TOKEN");
  // A missing key becomes an empty token, which then fails validation as a missing required
  // property.
  return NewBearerTokenAuthenticator(it == properties->end() ? std::string() : it->second);
}

}  // namespace vexa::core
