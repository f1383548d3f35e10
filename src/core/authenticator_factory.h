// Picks and builds an authenticator from a service's external configuration.
#pragma once

#include <memory>
#include <string>

#include "core/authenticator.h"
#include "platform/result.h"

namespace vexa::core {

// The properties of `credentialKey` (config_utils.h) choose the kind by AUTH_TYPE, compared
// without regard to case: "basic", "bearerToken", "iam" (also when AUTH_TYPE is missing or
// empty), "vsra", "noAuth". No properties at all give a null authenticator and no error; any
// other kind fails with "Unrecognized authentication type: <kind>". `credentialFile` as for
// getServiceProperties.
[[nodiscard]] Result<std::shared_ptr<Authenticator>> GetAuthenticatorFromEnvironment(
    const std::string& credentialKey, const std::string& credentialFile = {});

}  // namespace vexa::core
