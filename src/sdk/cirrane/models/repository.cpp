/*
 * Answers questions about the host's configuration and changes it, over one store for the host
 * record and one for the Cloud Foundry record. Getters run a small lambda inside a store's read
 * and return a copy; ordinary setters run one inside its write. Token updates go through writeRaw
 * or writeRawOrKeep instead and have to change the typed field and the raw map together. User
 * details are decoded from the current token at each call. Where the repository changes both
 * records, the host store comes first and the Cloud Foundry wrapper second.
 */
#include "sdk/cirrane/models/repository.h"

#include <algorithm>
#include <cctype>

#include "platform/text/text.h"
#include "sdk/cirrane/models/token.h"

namespace vexa::sdk::cirrane::models {
namespace {

// Start values for the Cloud Foundry record. Decoding keeps a field whose member is absent or
// null, so a version 3 file without UAAOAuthClient, read over this record, still ends up with
// "cf".
CFConfigData newCFConfigData(bool fileExists) {
  CFConfigData data;
  data.UAAOAuthClient = "cf";
  data.UAAOAuthClientSecret = "";
  // Seeded for a new file only. With an existing file the entry would survive decoding whenever
  // PluginRepos is absent there, and so appear in a list that never had it.
  if (!fileExists) data.PluginRepos.push_back(models::PluginRepo{"CF-Community", kCFCommunityRepoURL});
  return data;
}

}  // namespace

// ---- Cloud Foundry view ----

#define CF_GET(Type, Name, expr)                                 \
  Type cfConfigWrapper::Name() {                                 \
    return cf_.read([](const CFConfigData& d) { return expr; }); \
  }
// The argument is captured by reference, not copied, so write has to run the lambda before it
// returns.
#define CF_SET(Name, ArgType, Field)                           \
  void cfConfigWrapper::Name(ArgType value) {                  \
    cf_.write([&value](CFConfigData& d) { d.Field = value; }); \
  }

// Method names and record fields differ in places: APIEndpoint reads Target, UAAToken reads
// AccessToken. A setter below must name the same field as its getter here, or the value set is not
// the one read back.
CF_GET(std::string, APIEndpoint, d.Target)
CF_GET(std::string, APIVersion, d.APIVersion)
CF_GET(std::string, AuthenticationEndpoint, d.AuthorizationEndpoint)
CF_GET(models::OrganizationFields, CurrentOrganization, d.OrganizationFields)
CF_GET(models::SpaceFields, CurrentSpace, d.SpaceFields)
CF_GET(std::string, DopplerEndpoint, d.DopplerEndpoint)
CF_GET(bool, HasAPIEndpoint, !d.APIVersion.empty() && !d.Target.empty())
CF_GET(bool, HasTargetedOrganization, !d.OrganizationFields.GUID.empty() && !d.OrganizationFields.Name.empty())
CF_GET(bool, HasTargetedSpace, !d.SpaceFields.GUID.empty() && !d.SpaceFields.Name.empty())
CF_GET(bool, IsLoggedIn, !d.AccessToken.empty())
CF_GET(std::string, LoggregatorEndpoint, d.LoggregatorEndpoint)
CF_GET(Time, LoginAt, d.LoginAt)
CF_GET(std::string, MinCFCLIVersion, d.MinCLIVersion)
CF_GET(std::string, MinRecommendedCFCLIVersion, d.MinRecommendedCLIVersion)
CF_GET(std::string, RoutingAPIEndpoint, d.RoutingAPIEndpoint)
CF_GET(std::string, SSHOAuthClient, d.SSHOAuthClient)
CF_GET(std::string, UAAEndpoint, d.UaaEndpoint)
CF_GET(std::string, UAARefreshToken, d.RefreshToken)
CF_GET(std::string, UAAToken, d.AccessToken)
CF_GET(bool, IsSSLDisabled, d.SSLDisabled)
CF_GET(std::string, Trace, d.Trace)
CF_GET(std::string, ColorEnabled, d.ColorEnabled)
CF_GET(std::string, Locale, d.Locale)
CF_GET(std::string, UAAOAuthClient, d.UAAOAuthClient)
CF_GET(std::string, UAAOAuthClientSecret, d.UAAOAuthClientSecret)

CF_SET(SetAPIEndpoint, const std::string&, Target)
CF_SET(SetAPIVersion, const std::string&, APIVersion)
CF_SET(SetAuthenticationEndpoint, const std::string&, AuthorizationEndpoint)
CF_SET(SetDopplerEndpoint, const std::string&, DopplerEndpoint)
CF_SET(SetLoggregatorEndpoint, const std::string&, LoggregatorEndpoint)
CF_SET(SetLoginAt, const Time&, LoginAt)
CF_SET(SetMinCFCLIVersion, const std::string&, MinCLIVersion)
CF_SET(SetMinRecommendedCFCLIVersion, const std::string&, MinRecommendedCLIVersion)
CF_SET(SetOrganization, const models::OrganizationFields&, OrganizationFields)
CF_SET(SetRoutingAPIEndpoint, const std::string&, RoutingAPIEndpoint)
CF_SET(SetSSHOAuthClient, const std::string&, SSHOAuthClient)
CF_SET(SetSpace, const models::SpaceFields&, SpaceFields)
CF_SET(SetUAAEndpoint, const std::string&, UaaEndpoint)
CF_SET(SetSSLDisabled, bool, SSLDisabled)
CF_SET(SetTrace, const std::string&, Trace)
CF_SET(SetColorEnabled, const std::string&, ColorEnabled)
CF_SET(SetLocale, const std::string&, Locale)

#undef CF_GET
#undef CF_SET

std::string cfConfigWrapper::UserEmail() {
  return NewUAATokenInfo(UAAToken()).Email;
}
std::string cfConfigWrapper::UserGUID() {
  return NewUAATokenInfo(UAAToken()).UserGUID;
}
std::string cfConfigWrapper::Username() {
  return NewUAATokenInfo(UAAToken()).Username;
}

// Getters read the typed field, while the raw write saves the map, which can also hold keys the
// record has no field for. Setting only the field would leave the old token in the map.
void cfConfigWrapper::SetUAAToken(const std::string& token) {
  cf_.writeRaw([&token](CFConfigData& d) {
    d.AccessToken = token;
    d.raw["AccessToken"] = token;
  });
}

void cfConfigWrapper::SetUAARefreshToken(const std::string& token) {
  cf_.writeRaw([&token](CFConfigData& d) {
    d.RefreshToken = token;
    d.raw["RefreshToken"] = token;
  });
}

Result<void> cfConfigWrapper::StoreUAATokens(const std::string& token, const std::string& refreshToken) {
  return cf_.writeRawOrKeep([&](CFConfigData& d) {
    d.AccessToken = token;
    d.raw["AccessToken"] = token;
    // An empty refresh token leaves the stored one in place; writing it through would erase a
    // token that may still be needed to renew the session.
    if (refreshToken.empty()) return;
    d.RefreshToken = refreshToken;
    d.raw["RefreshToken"] = refreshToken;
  });
}

// A typed write rebuilds the raw map from the fields, so the lambda leaves d.raw alone. Endpoints
// and API version stay, which lets a new login reuse the target.
void cfConfigWrapper::ClearSession() {
  cf_.write([](CFConfigData& d) {
    d.AccessToken.clear();
    d.RefreshToken.clear();
    d.OrganizationFields = {};
    d.SpaceFields = {};
    d.LoginAt = Time{};
  });
}

void cfConfigWrapper::UnsetAPI() {
  cf_.write([](CFConfigData& d) {
    d.APIVersion.clear();
    d.Target.clear();
    d.AuthorizationEndpoint.clear();
    d.UaaEndpoint.clear();
    d.RoutingAPIEndpoint.clear();
    d.LoggregatorEndpoint.clear();
    d.DopplerEndpoint.clear();
  });
  // Left set, the flag would make the next endpoint given to SetAPIEndpoint and SetAPIVersion
  // count as a Ferrow target.
  host_.write([](CirraneConfigData& d) {
    d.FerrowEnvID.clear();
    d.FerrowTargeted = false;
  });
}

// ---- host record ----

repository::repository(std::unique_ptr<Persistor> cfPersistor, std::unique_ptr<Persistor> hostPersistor,
                       ErrorHandler onError)
    : repository(cfPersistor, cfPersistor->Exists(), std::move(hostPersistor), std::move(onError)) {}

// cfPersistor comes by reference because the delegating call asks it Exists() in the same argument
// list: the evaluation order is not fixed, and a by-value parameter could empty the pointer first.
// onError is passed on unmoved since both stores need it.
repository::repository(std::unique_ptr<Persistor>& cfPersistor, bool cfExists, std::unique_ptr<Persistor> hostPersistor,
                       ErrorHandler onError)
    : host_(std::move(hostPersistor), CirraneConfigData{}, onError),
      cf_(std::move(cfPersistor), newCFConfigData(cfExists), onError),
      cfWrapper_(cf_, host_) {}

#define HOST_GET(Type, Name, expr)                                      \
  Type repository::Name() {                                             \
    return host_.read([](const CirraneConfigData& d) { return expr; }); \
  }
#define HOST_SET(Name, ArgType, Field)                                \
  void repository::Name(ArgType value) {                              \
    host_.write([&value](CirraneConfigData& d) { d.Field = value; }); \
  }

// CurrentRegion needs the extra parentheses, or the preprocessor would split its expression at the
// comma inside the braces. The targeting tests differ: an account needs a GUID, a region a name, a
// resource group both GUID and name.
HOST_GET(std::string, APIEndpoint, d.APIEndpoint)
HOST_GET(std::string, FerrowEnvID, d.FerrowEnvID)
HOST_GET(std::string, CLIInfoEndpoint, d.CLIInfoEndpoint)
HOST_GET(bool, CheckCLIVersionDisabled, d.CheckCLIVersionDisabled)
HOST_GET(std::string, CloudName, d.CloudName)
HOST_GET(std::string, CloudType, d.CloudType)
HOST_GET(std::string, ColorEnabled, d.ColorEnabled)
HOST_GET(std::string, ConsoleEndpoint, d.ConsoleEndpoint)
HOST_GET(models::Account, CurrentAccount, d.Account)
HOST_GET(models::Region, CurrentRegion, (models::Region{d.RegionID, d.Region}))
HOST_GET(models::ResourceGroup, CurrentResourceGroup, d.ResourceGroup)
HOST_GET(int64_t, HTTPTimeout, d.HTTPTimeout)
HOST_GET(bool, HasAPIEndpoint, !d.APIEndpoint.empty())
HOST_GET(bool, HasTargetedAccount, !d.Account.GUID.empty())
HOST_GET(bool, HasTargetedRegion, !d.Region.empty())
HOST_GET(bool, HasTargetedResourceGroup, !d.ResourceGroup.GUID.empty() && !d.ResourceGroup.Name.empty())
HOST_GET(std::string, IAMEndpoint, d.IAMEndpoint)
HOST_GET(std::string, IAMRefreshToken, d.IAMRefreshToken)
HOST_GET(std::string, IAMToken, d.IAMToken)
HOST_GET(bool, IsSSLDisabled, d.SSLDisabled)
HOST_GET(std::string, Locale, d.Locale)
HOST_GET(Time, LoginAt, d.LoginAt)
HOST_GET(std::vector<models::PluginRepo>, PluginRepos, d.PluginRepos)
HOST_GET(std::string, SDKVersion, d.SDKVersion)
HOST_GET(std::string, Trace, d.Trace)
HOST_GET(std::chrono::nanoseconds, UpdateCheckInterval, d.UpdateCheckInterval)
HOST_GET(std::chrono::nanoseconds, UpdateNotificationInterval, d.UpdateNotificationInterval)
HOST_GET(std::chrono::nanoseconds, UpdateRetryCheckInterval, d.UpdateRetryCheckInterval)
HOST_GET(bool, UsageStatsDisabled, d.UsageStatsDisabled)

HOST_SET(SetAPIEndpoint, const std::string&, APIEndpoint)
HOST_SET(SetAccount, const models::Account&, Account)
HOST_SET(SetFerrowEnvID, const std::string&, FerrowEnvID)
HOST_SET(SetFerrowTargeted, bool, FerrowTargeted)
HOST_SET(SetCLIInfoEndpoint, const std::string&, CLIInfoEndpoint)
HOST_SET(SetCheckCLIVersionDisabled, bool, CheckCLIVersionDisabled)
HOST_SET(SetCloudName, const std::string&, CloudName)
HOST_SET(SetCloudType, const std::string&, CloudType)
HOST_SET(SetConsoleEndpoint, const std::string&, ConsoleEndpoint)
HOST_SET(SetHTTPTimeout, int64_t, HTTPTimeout)
HOST_SET(SetIAMEndpoint, const std::string&, IAMEndpoint)
HOST_SET(SetLoginAt, const Time&, LoginAt)
HOST_SET(SetResourceGroup, const models::ResourceGroup&, ResourceGroup)
HOST_SET(SetUpdateCheckInterval, std::chrono::nanoseconds, UpdateCheckInterval)
HOST_SET(SetUpdateNotificationInterval, std::chrono::nanoseconds, UpdateNotificationInterval)
HOST_SET(SetUpdateRetryCheckInterval, std::chrono::nanoseconds, UpdateRetryCheckInterval)
HOST_SET(SetUsageStatsDisabled, bool, UsageStatsDisabled)

#undef HOST_GET
#undef HOST_SET

models::CFConfig& repository::CFConfig() {
  return cfWrapper_;
}

void repository::SetRegion(const models::Region& region) {
  host_.write([&region](CirraneConfigData& d) {
    d.Region = region.Name;
    d.RegionID = region.MCCPID;
  });
}

// This setter and the three after it keep a shared setting equal in both records; the getters of
// this class answer from the host's copy.
void repository::SetColorEnabled(const std::string& enabled) {
  host_.write([&enabled](CirraneConfigData& d) { d.ColorEnabled = enabled; });
  cfWrapper_.SetColorEnabled(enabled);
}

void repository::SetLocale(const std::string& locale) {
  host_.write([&locale](CirraneConfigData& d) { d.Locale = locale; });
  cfWrapper_.SetLocale(locale);
}

void repository::SetSSLDisabled(bool disabled) {
  host_.write([disabled](CirraneConfigData& d) { d.SSLDisabled = disabled; });
  cfWrapper_.SetSSLDisabled(disabled);
}

void repository::SetTrace(const std::string& trace) {
  host_.write([&trace](CirraneConfigData& d) { d.Trace = trace; });
  cfWrapper_.SetTrace(trace);
}

// The key in the raw map must be spelled as in the record's field list, or the next load would not
// find the token.
void repository::SetIAMToken(const std::string& token) {
  host_.writeRaw([&token](CirraneConfigData& d) {
    d.IAMToken = token;
    d.raw["IAMToken"] = token;
  });
}

void repository::SetIAMRefreshToken(const std::string& token) {
  host_.writeRaw([&token](CirraneConfigData& d) {
    d.IAMRefreshToken = token;
    d.raw["IAMRefreshToken"] = token;
  });
}

Result<void> repository::StoreIAMTokens(const std::string& token, const std::string& refreshToken) {
  return host_.writeRawOrKeep([&](CirraneConfigData& d) {
    d.IAMToken = token;
    d.raw["IAMToken"] = token;
    if (refreshToken.empty()) return;
    d.IAMRefreshToken = refreshToken;
    d.raw["IAMRefreshToken"] = refreshToken;
  });
}

bool repository::HasTargetedCF() {
  return cfWrapper_.HasAPIEndpoint();
}

// With a Cloud Foundry endpoint and version set, FerrowTargeted true gives true here and false in
// HasTargetedPublicCF(); with either of the two missing, both are false whatever the flag says.
bool repository::HasTargetedFerrow() {
  return HasTargetedCF() && host_.read([](const CirraneConfigData& d) { return d.FerrowTargeted; });
}

bool repository::HasTargetedPublicCF() {
  return HasTargetedCF() && !host_.read([](const CirraneConfigData& d) { return d.FerrowTargeted; });
}

std::string repository::IAMID() {
  return NewIAMTokenInfo(IAMToken()).IAMID;
}
std::string repository::VarnAccountID() {
  return NewIAMTokenInfo(IAMToken()).Accounts.VarnAccountID;
}

bool repository::IsLoggedIn() {
  return !IAMToken().empty() || cfWrapper_.IsLoggedIn();
}

bool repository::IsLoggedInWithServiceID() {
  // Held in a local so that the emptiness test and the decoding see the same token.
  const std::string token = IAMToken();
  return !token.empty() && NewIAMTokenInfo(token).SubjectType == "ServiceId";
}

std::string repository::UserEmail() {
  std::string email = NewIAMTokenInfo(IAMToken()).UserEmail;
  // The Cloud Foundry token is the second source when the IAM token yields no email; the result is
  // empty when neither has one.
  if (email.empty()) email = cfWrapper_.UserEmail();
  return email;
}

// Falls back to the subject of the same IAM token, not to the Cloud Foundry email as UserEmail()
// does.
std::string repository::UserDisplayText() {
  const IAMTokenInfo info = NewIAMTokenInfo(IAMToken());
  return info.UserEmail.empty() ? info.Subject : info.UserEmail;
}

std::pair<models::PluginRepo, bool> repository::PluginRepo(const std::string& name) {
  const std::string wanted = platform::text::ToLower(name);
  return host_.read([&wanted](const CirraneConfigData& d) {
    for (const auto& repo : d.PluginRepos) {
      // make_pair copies the entry, so the result does not depend on the list after the read ends.
      if (platform::text::ToLower(repo.Name) == wanted) return std::make_pair(repo, true);
    }
    return std::make_pair(models::PluginRepo{}, false);
  });
}

// Appends without looking for the name. Adding "Tools" and then "tools" leaves two entries:
// PluginRepo("TOOLS") returns the first, and UnsetPluginRepo removes that one, after which the
// second is found.
void repository::SetPluginRepo(const models::PluginRepo& repo) {
  host_.write([&repo](CirraneConfigData& d) { d.PluginRepos.push_back(repo); });
}

void repository::UnsetPluginRepo(const std::string& name) {
  const std::string wanted = platform::text::ToLower(name);
  host_.write([&wanted](CirraneConfigData& d) {
    const auto it = std::find_if(d.PluginRepos.begin(), d.PluginRepos.end(), [&wanted](const models::PluginRepo& r) {
      return platform::text::ToLower(r.Name) == wanted;
    });
    // erase must not be given end(), so an unknown name leaves the list as it is.
    if (it != d.PluginRepos.end()) d.PluginRepos.erase(it);
  });
}

void repository::ClearSession() {
  host_.write([](CirraneConfigData& d) {
    d.IAMToken.clear();
    d.IAMRefreshToken.clear();
    d.Account = {};
    d.ResourceGroup = {};
    d.LoginAt = Time{};
  });
  // Without this step a stored Cloud Foundry token would keep IsLoggedIn() true.
  cfWrapper_.ClearSession();
}

// The region goes along with the endpoints, while account, resource group and tokens stay until
// ClearSession.
void repository::UnsetAPI() {
  host_.write([](CirraneConfigData& d) {
    d.APIEndpoint.clear();
    d.Region.clear();
    d.RegionID.clear();
    d.ConsoleEndpoint.clear();
    d.IAMEndpoint.clear();
    d.CloudName.clear();
    d.CloudType.clear();
    d.FerrowTargeted = false;
    d.FerrowEnvID.clear();
  });
  cfWrapper_.UnsetAPI();
}

// The first persistor must not be null, as its Exists() is called during construction. Both
// parameters have the same type, so the compiler does not notice a swapped pair.
std::unique_ptr<ReadWriter> NewCoreConfigFromPersistor(std::unique_ptr<Persistor> cfPersistor,
                                                       std::unique_ptr<Persistor> hostPersistor, ErrorHandler onError) {
  return std::make_unique<repository>(std::move(cfPersistor), std::move(hostPersistor), std::move(onError));
}

}  // namespace vexa::sdk::cirrane::models
