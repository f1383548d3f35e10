/*
 * Puts a user name and a password on requests as a Basic Authorization header and builds the
 * authenticators that do it. The map factory only looks up the two values and hands them to the
 * plain factory, so both report the same validation errors. Authenticate does not validate, so
 * fields changed after construction need another Validate call first.
 */
#include "core/basic_authenticator.h"

#include "core/helpers.h"
#include "core/token_authenticator.h"

namespace vexa::core {

CallResult<void> BasicAuthenticator::Authenticate(Request& request) {
  request.SetHeader("Authorization", BasicAuthorization(Username, Password));
  return {};
}

Result<void> BasicAuthenticator::Validate() const {
  if (Username.empty()) return Fail(RequiredPropertyMessage("Username"));
  if (Password.empty()) return Fail(RequiredPropertyMessage("Password"));
  // The emptiness checks come first, so a missing value is reported as required. Only the first
  // problem found is returned.
  if (HasBadFirstOrLastChar(Username)) return Fail(BadSurroundingCharactersMessage("Username"));
  if (HasBadFirstOrLastChar(Password)) return Fail(BadSurroundingCharactersMessage("Password"));
  return {};
}

Result<std::shared_ptr<BasicAuthenticator>> NewBasicAuthenticator(const std::string& username,
                                                                  const std::string& password) {
  return Validated(std::make_shared<BasicAuthenticator>(username, password));
}

Result<std::shared_ptr<BasicAuthenticator>> newBasicAuthenticatorFromMap(const ServiceProperties* properties) {
  if (properties == nullptr) return Fail(ERRORMSG_PROPS_MAP_NIL);
  const auto get = [properties](const char* key) { return PropertyValue(*properties, key); };
  return NewBasicAuthenticator(get("USERNAME"), get("PASSWORD"));
}

}  // namespace vexa::core
