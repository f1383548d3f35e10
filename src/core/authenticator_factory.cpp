/*
 * Turns a service's external properties into one authenticator behind the common interface. The
 * properties are looked up first, then AUTH_TYPE is compared with one known kind after another,
 * and the builder that matches gets the whole property map. Errors from the lookup or a builder
 * reach the caller unchanged.
 */
#include "core/authenticator_factory.h"

#include <algorithm>
#include <cctype>

#include "core/basic_authenticator.h"
#include "core/bearer_token_authenticator.h"
#include "core/config_utils.h"
#include "core/iam_authenticator.h"
#include "core/noauth_authenticator.h"
#include "core/vessara_authenticator.h"
#include "platform/text/text.h"

namespace vexa::core {
namespace {

// Results of different pointer types are distinct types, so the pointer is taken out and wrapped
// again as the base type.
template <class T>
Result<std::shared_ptr<Authenticator>> widen(Result<std::shared_ptr<T>> built) {
  if (!built) return std::unexpected(built.error());
  return std::shared_ptr<Authenticator>(std::move(*built));
}

}  // namespace

Result<std::shared_ptr<Authenticator>> GetAuthenticatorFromEnvironment(const std::string& credentialKey,
                                                                       const std::string& credentialFile) {
  auto found = getServiceProperties(credentialKey, credentialFile);
  if (!found) return std::unexpected(found.error());
  // A successful lookup can still hold no properties; callers must test the returned pointer for
  // null.
  if (!*found) return std::shared_ptr<Authenticator>();
  // Refers into found, which outlives the builder calls below.
  const ServiceProperties& properties = **found;
  std::string kind;
  if (const auto it = properties.find("AUTH_TYPE"); it != properties.end()) kind = it->second;
  if (kind.empty()) kind = AUTHTYPE_IAM;

  if (platform::text::EqualsIgnoringCase(kind, AUTHTYPE_BASIC)) return widen(newBasicAuthenticatorFromMap(&properties));
  if (platform::text::EqualsIgnoringCase(kind, AUTHTYPE_BEARER_TOKEN)) {
    return widen(newBearerTokenAuthenticatorFromMap(&properties));
  }
  if (platform::text::EqualsIgnoringCase(kind, AUTHTYPE_IAM)) return widen(newIamAuthenticatorFromMap(&properties));
  if (platform::text::EqualsIgnoringCase(kind, AUTHTYPE_VSRA))
    return widen(newVessaraAuthenticatorFromMap(&properties));
  if (platform::text::EqualsIgnoringCase(kind, AUTHTYPE_NOAUTH)) {
    return std::shared_ptr<Authenticator>(std::make_shared<NoAuthAuthenticator>());
  }
  return Fail("Unrecognized authentication type: " + kind);
}

}  // namespace vexa::core
