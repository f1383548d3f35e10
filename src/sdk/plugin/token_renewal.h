// Renewal of the host's login tokens through the host token clients, on behalf of a plugin.
#pragma once

#include <string>

#include "sdk/cirrane/authentication/token_errors.h"
#include "sdk/cirrane/models/repository.h"
#include "sdk/common/rest/client.h"

namespace vexa::sdk::plugin {

// The host program's client registrations at the IAM service. Each is a setting (CUMULO_...,
// with the CIRRANE_ name as fallback); the defaults are public client names with empty secrets.
struct HostIAMClients {
  std::string ClientID;         // CUMULO_IAM_CLIENT_ID, default "cumulo"
  std::string ClientSecret;     // CUMULO_IAM_CLIENT_SECRET, default empty
  std::string UAAClientID;      // CUMULO_IAM_UAA_CLIENT_ID, default "cf"
  std::string UAAClientSecret;  // CUMULO_IAM_UAA_CLIENT_SECRET, default empty
};
HostIAMClients HostIAMClientSettings();

// Renews the IAM token with the stored refresh token at IAM_ENDPOINT (when set) or the host
// record's IAM endpoint, stores "<token type> <access token>" and the new refresh token in the
// host record, and returns the token text. A failed renewal, the saving of the new tokens
// included, leaves the stored tokens unchanged.
cirrane::authentication::TokenResult<std::string> RenewIAMToken(cirrane::models::repository& host,
                                                                const common::rest::Client& restClient = {});

// The same for the Cloud Foundry UAA token, at the Cloud Foundry record's authentication
// endpoint.
cirrane::authentication::TokenResult<std::string> RenewUAAToken(cirrane::models::cfConfigWrapper& cf,
                                                                const common::rest::Client& restClient = {});

}  // namespace vexa::sdk::plugin
