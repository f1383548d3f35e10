// Read and write access to the host's configuration: the host record (ReadWriter) and its Cloud
// Foundry part (CFConfig).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "sdk/cirrane/models/records.h"
#include "sdk/cirrane/models/time.h"

namespace vexa::sdk::cirrane::models {

// Receives load and save failures of a record; the plug-in frame's handler ends the process.
using ErrorHandler = std::function<void(const Error&)>;

// Getters return values, so what a caller holds does not follow a later setter. Setters return
// nothing; a failed save goes to the ErrorHandler.
class CFConfig {
 public:
  virtual ~CFConfig() = default;

  virtual std::string APIEndpoint() = 0;
  virtual std::string APIVersion() = 0;
  virtual std::string AuthenticationEndpoint() = 0;
  // Drops the targeted organization and space together with the tokens, but keeps the endpoints,
  // so HasAPIEndpoint() can still be true afterwards.
  virtual void ClearSession() = 0;
  virtual models::OrganizationFields CurrentOrganization() = 0;
  virtual models::SpaceFields CurrentSpace() = 0;
  virtual std::string DopplerEndpoint() = 0;
  // Needs the API version as well as the endpoint: after SetAPIEndpoint alone on an empty record
  // it is still false, until SetAPIVersion follows.
  virtual bool HasAPIEndpoint() = 0;
  // True when both GUID and name are set; an organization with GUID "o-1" and no name does not
  // count. HasTargetedSpace follows the same rule.
  virtual bool HasTargetedOrganization() = 0;
  virtual bool HasTargetedSpace() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual std::string LoggregatorEndpoint() = 0;
  virtual Time LoginAt() = 0;
  virtual std::string MinCFCLIVersion() = 0;
  virtual std::string MinRecommendedCFCLIVersion() = 0;
  virtual std::string RoutingAPIEndpoint() = 0;
  virtual std::string SSHOAuthClient() = 0;
  virtual void SetAPIEndpoint(const std::string& endpoint) = 0;
  virtual void SetAPIVersion(const std::string& version) = 0;
  virtual void SetAuthenticationEndpoint(const std::string& endpoint) = 0;
  virtual void SetDopplerEndpoint(const std::string& endpoint) = 0;
  virtual void SetLoggregatorEndpoint(const std::string& endpoint) = 0;
  virtual void SetLoginAt(const Time& loginAt) = 0;
  virtual void SetMinCFCLIVersion(const std::string& version) = 0;
  virtual void SetMinRecommendedCFCLIVersion(const std::string& version) = 0;
  virtual void SetOrganization(const models::OrganizationFields& org) = 0;
  virtual void SetRoutingAPIEndpoint(const std::string& endpoint) = 0;
  virtual void SetSSHOAuthClient(const std::string& client) = 0;
  virtual void SetSpace(const models::SpaceFields& space) = 0;
  virtual void SetUAAEndpoint(const std::string& endpoint) = 0;
  virtual void SetUAARefreshToken(const std::string& token) = 0;
  virtual void SetUAAToken(const std::string& token) = 0;
  virtual std::string UAAEndpoint() = 0;
  virtual std::string UAARefreshToken() = 0;
  virtual std::string UAAToken() = 0;
  // Reaches beyond this half: it also resets the Ferrow flag and environment ID in the host
  // record, because HasTargetedFerrow() combines that flag with the endpoint dropped here.
  virtual void UnsetAPI() = 0;
  // This and the next two are read out of the UAA token at each call, so they change with
  // SetUAAToken and have no setters of their own.
  virtual std::string UserEmail() = 0;
  virtual std::string UserGUID() = 0;
  virtual std::string Username() = 0;
};

// Some calls span both records: ClearSession and UnsetAPI empty parts of each, and the color,
// locale, SSL and trace setters store their value in each. Calling the CFConfig counterpart of
// ClearSession leaves the host's IAM login standing.
class ReadWriter {
 public:
  // NewCoreConfigFromPersistor hands the object out as a pointer to this base, so deleting it
  // needs the virtual destructor.
  virtual ~ReadWriter() = default;

  virtual std::string APIEndpoint() = 0;
  // The reference points into this object and must not outlive it. The type is written
  // models::CFConfig because the method's own name hides the class in this scope.
  virtual models::CFConfig& CFConfig() = 0;
  virtual std::string FerrowEnvID() = 0;
  virtual std::string CLIInfoEndpoint() = 0;
  virtual bool CheckCLIVersionDisabled() = 0;
  virtual void ClearSession() = 0;
  virtual std::string CloudName() = 0;
  virtual std::string CloudType() = 0;
  // A text rather than a flag, so a value that was not set can be told apart as empty.
  virtual std::string ColorEnabled() = 0;
  virtual std::string ConsoleEndpoint() = 0;
  virtual models::Account CurrentAccount() = 0;
  virtual models::Region CurrentRegion() = 0;
  virtual models::ResourceGroup CurrentResourceGroup() = 0;
  virtual int64_t HTTPTimeout() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasTargetedAccount() = 0;
  // Asks the Cloud Foundry half; the next two split a positive answer by the Ferrow flag, so at
  // most one of them holds.
  virtual bool HasTargetedCF() = 0;
  virtual bool HasTargetedFerrow() = 0;
  virtual bool HasTargetedPublicCF() = 0;
  virtual bool HasTargetedRegion() = 0;
  virtual bool HasTargetedResourceGroup() = 0;
  virtual std::string IAMEndpoint() = 0;
  virtual std::string IAMID() = 0;
  virtual std::string IAMRefreshToken() = 0;
  virtual std::string IAMToken() = 0;
  virtual std::string VarnAccountID() = 0;
  // A token on either side is enough, IAM or Cloud Foundry; its expiry is not looked at.
  virtual bool IsLoggedIn() = 0;
  virtual bool IsLoggedInWithServiceID() = 0;
  virtual bool IsSSLDisabled() = 0;
  virtual std::string Locale() = 0;
  virtual Time LoginAt() = 0;
  // The first repository whose name equals `name` ignoring case, and true; else empty and false.
  virtual std::pair<models::PluginRepo, bool> PluginRepo(const std::string& name) = 0;
  virtual std::vector<models::PluginRepo> PluginRepos() = 0;
  virtual std::string SDKVersion() = 0;
  virtual void SetAPIEndpoint(const std::string& endpoint) = 0;
  virtual void SetAccount(const models::Account& account) = 0;
  virtual void SetFerrowEnvID(const std::string& envID) = 0;
  virtual void SetFerrowTargeted(bool targeted) = 0;
  virtual void SetCLIInfoEndpoint(const std::string& endpoint) = 0;
  virtual void SetCheckCLIVersionDisabled(bool disabled) = 0;
  virtual void SetCloudName(const std::string& name) = 0;
  virtual void SetCloudType(const std::string& type) = 0;
  virtual void SetColorEnabled(const std::string& enabled) = 0;
  virtual void SetConsoleEndpoint(const std::string& endpoint) = 0;
  virtual void SetHTTPTimeout(int64_t timeout) = 0;
  virtual void SetIAMEndpoint(const std::string& endpoint) = 0;
  virtual void SetIAMRefreshToken(const std::string& token) = 0;
  virtual void SetIAMToken(const std::string& token) = 0;
  virtual void SetLocale(const std::string& locale) = 0;
  virtual void SetLoginAt(const Time& loginAt) = 0;
  virtual void SetPluginRepo(const models::PluginRepo& repo) = 0;
  virtual void SetRegion(const models::Region& region) = 0;
  virtual void SetResourceGroup(const models::ResourceGroup& group) = 0;
  virtual void SetSSLDisabled(bool disabled) = 0;
  virtual void SetTrace(const std::string& trace) = 0;
  // Intervals are stored as whole nanoseconds: one hour goes into the file as 3600000000000.
  virtual void SetUpdateCheckInterval(std::chrono::nanoseconds interval) = 0;
  virtual void SetUpdateNotificationInterval(std::chrono::nanoseconds interval) = 0;
  virtual void SetUpdateRetryCheckInterval(std::chrono::nanoseconds interval) = 0;
  virtual void SetUsageStatsDisabled(bool disabled) = 0;
  virtual std::string Trace() = 0;
  virtual void UnsetAPI() = 0;
  virtual void UnsetPluginRepo(const std::string& name) = 0;
  virtual std::chrono::nanoseconds UpdateCheckInterval() = 0;
  virtual std::chrono::nanoseconds UpdateNotificationInterval() = 0;
  virtual std::chrono::nanoseconds UpdateRetryCheckInterval() = 0;
  virtual bool UsageStatsDisabled() = 0;
  virtual std::string UserDisplayText() = 0;
  virtual std::string UserEmail() = 0;
};

}  // namespace vexa::sdk::cirrane::models
