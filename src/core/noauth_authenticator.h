// The authenticator that adds nothing.
#pragma once

#include "core/authenticator.h"

namespace vexa::core {

// Sends requests as they are.
class NoAuthAuthenticator final : public Authenticator {
 public:
  std::string AuthenticationType() const override { return AUTHTYPE_NOAUTH; }
  CallResult<void> Authenticate(Request&) override { return {}; }
  Result<void> Validate() const override { return {}; }
};

}  // namespace vexa::core
