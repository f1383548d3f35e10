#include "sdk/plugin/token_renewal.h"

#include "platform/os/env.h"
#include "sdk/cirrane/authentication/iam/iam.h"
#include "sdk/cirrane/authentication/uaa/uaa.h"
#include "sdk/cirrane/env_settings.h"

namespace vexa::sdk::plugin {
namespace {

namespace auth = cirrane::authentication;

std::string settingOr(const cirrane::EnvVar& setting, const char* fallback) {
  std::string value = setting.Get();
  return value.empty() ? fallback : value;
}

// The renewal's error when the new tokens could not be saved.
auth::TokenResult<std::string> notSaved(const Error& saveError) {
  return auth::FailToken(Error("the renewed tokens could not be saved: " + saveError.Text(), saveError.kind));
}

// The stored text of a renewed token. An answer without an access token renews nothing: storing
// it would replace a working login with an unusable one.
auth::TokenResult<std::string> tokenText(const std::string& tokenType, const std::string& accessToken) {
  if (accessToken.empty()) return auth::FailToken(Error("the token server's answer holds no access token"));
  return tokenType + " " + accessToken;
}

}  // namespace

HostIAMClients HostIAMClientSettings() {
  return HostIAMClients{settingOr(cirrane::EnvIAMClientID(), "cumulo"), cirrane::EnvIAMClientSecret().Get(),
                        settingOr(cirrane::EnvIAMUAAClientID(), "cf"), cirrane::EnvIAMUAAClientSecret().Get()};
}

auth::TokenResult<std::string> RenewIAMToken(cirrane::models::repository& host,
                                             const common::rest::Client& restClient) {
  std::string endpoint = platform::os::Getenv("IAM_ENDPOINT");
  if (endpoint.empty()) endpoint = host.IAMEndpoint();
  if (endpoint.empty()) return auth::FailToken(Error("IAM endpoint is not set"));

  const HostIAMClients clients = HostIAMClientSettings();
  auto client =
      auth::iam::NewClient(auth::iam::Config{endpoint, endpoint + "/identity/token", clients.ClientID,
                                             clients.ClientSecret, clients.UAAClientID, clients.UAAClientSecret},
                           restClient);
  auto token = client->GetToken(auth::iam::RefreshTokenRequest(host.IAMRefreshToken()));
  if (!token) return auth::FailToken(token.error());
  auto text = tokenText(token->TokenType, token->AccessToken);
  if (!text) return text;
  // A server may leave the refresh token out when it stays valid; the stored one is kept then.
  if (auto stored = host.StoreIAMTokens(*text, token->RefreshToken); !stored) return notSaved(stored.error());
  return text;
}

auth::TokenResult<std::string> RenewUAAToken(cirrane::models::cfConfigWrapper& cf,
                                             const common::rest::Client& restClient) {
  if (!cf.HasAPIEndpoint()) return auth::FailToken(Error("CloudFoundry API endpoint is not set"));

  // The Cloud Foundry command-line client's public registration, which has no secret.
  auto client = auth::uaa::NewClient(auth::uaa::Config{cf.AuthenticationEndpoint(), "cf", ""}, restClient);
  auto token = client->GetToken(auth::uaa::RefreshTokenRequest(cf.UAARefreshToken()));
  if (!token) return auth::FailToken(token.error());
  auto text = tokenText(token->TokenType, token->AccessToken);
  if (!text) return text;
  if (auto stored = cf.StoreUAATokens(*text, token->RefreshToken); !stored) return notSaved(stored.error());
  return text;
}

}  // namespace vexa::sdk::plugin
