// The ReadWriter over the two host records. Each record loads once, at its first use, under its
// own read-write lock; getters share the lock, writes hold it across change and save.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "sdk/cirrane/models/persistor.h"
#include "sdk/cirrane/models/read_writer.h"
#include "sdk/cirrane/models/records.h"
#include "sdk/cirrane/version.h"

namespace vexa::sdk::cirrane::models {

// Address of the default Cloud Foundry plug-in repository.
inline constexpr const char* kCFCommunityRepoURL = "https://plugins.cloudfoundry.org";

// One record with its file store, load guard, lock and error handler.
template <class Data>
class LockedRecord {
 public:
  LockedRecord(std::unique_ptr<Persistor> persistor, Data initial, ErrorHandler onError)
      : persistor_(std::move(persistor)), data_(std::move(initial)), onError_(std::move(onError)) {}

  // Runs f on the loaded record under the read lock and returns its result.
  template <class F>
  auto read(F&& f) {
    std::shared_lock lock(mutex_);
    ensureLoaded();
    return f(static_cast<const Data&>(data_));
  }

  // Typed write: change, stamp, mirror the typed fields into the raw map, save the typed form.
  template <class F>
  void write(F&& f) {
    std::unique_lock lock(mutex_);
    ensureLoaded();
    if (!savable()) return;
    // Applied to the file as it is now, under its lock, so that changes saved by another
    // process since the load are kept.
    bool applied = false;
    auto apply = [&]() -> Result<void> {
      applied = true;
      f(data_);
      stampTypedWrite(data_);
      auto raw = data_.ToRawMap();
      if (!raw) return std::unexpected(raw.error());
      data_.raw = std::move(*raw);
      return {};
    };
    auto saved = persistor_->Update(data_, apply);
    if (!applied) (void)apply();  // as with any failed save, the change stays in memory
    if (!saved) report(saved.error());
  }

  // Raw write: change, then save the raw map (keys this kit does not know included).
  template <class F>
  void writeRaw(F&& f) {
    std::unique_lock lock(mutex_);
    ensureLoaded();
    if (!savable()) return;
    f(data_);
    RawMapView view(data_.raw);
    if (auto saved = persistor_->Save(view); !saved) report(saved.error());
  }

  // Raw write of a change that is kept only if it reaches the file: when the save fails, the
  // record is put back as it was and the failure is returned as well as reported.
  template <class F>
  Result<void> writeRawOrKeep(F&& f) {
    std::unique_lock lock(mutex_);
    ensureLoaded();
    if (!savable()) return std::unexpected(notSavable());
    Data before = data_;
    f(data_);
    RawMapView view(data_.raw);
    auto saved = persistor_->Save(view);
    if (!saved) {
      data_ = std::move(before);
      report(saved.error());
    }
    return saved;
  }

 private:
  class RawMapView : public DataInterface {
   public:
    explicit RawMapView(const RawMap& raw) : raw_(raw) {}
    Result<std::string> Marshal() override { return MarshalIndentJSON(raw_); }
    Result<void> Unmarshal(const std::string&) override { return Fail("raw map view is write-only"); }

   private:
    const RawMap& raw_;
  };

  void ensureLoaded() {
    std::call_once(loaded_, [this] {
      if (auto loaded = persistor_->Load(data_); !loaded) {
        loadFailed_ = true;
        report(loaded.error());
        return;
      }
      if (!data_.rawFromFile) {
        // The store created the file (or the format was reset): the raw map starts as the
        // typed record, so that a later raw write keeps a complete, readable file.
        stampLoadedDefaults(data_);
        if (auto raw = data_.ToRawMap()) data_.raw = std::move(*raw);
      }
    });
  }

  // A record whose file could not be loaded is never saved: the file stays as it was.
  bool savable() {
    if (!loadFailed_) return true;
    report(notSavable());
    return false;
  }
  static Error notSavable() { return Error("configuration not saved: the file could not be loaded"); }

  void report(const Error& error) {
    if (onError_) onError_(error);
  }

  // The host record notes the kit version that wrote it; a Cloud Foundry file is always written
  // in the current format version.
  static void stampTypedWrite(CirraneConfigData& data) { data.SDKVersion = CurrentVersion().String(); }
  static void stampTypedWrite(CFConfigData& data) { data.ConfigVersion = CFConfigData::kCurrentVersion; }
  static void stampLoadedDefaults(CirraneConfigData&) {}
  static void stampLoadedDefaults(CFConfigData& data) { data.ConfigVersion = CFConfigData::kCurrentVersion; }

  std::unique_ptr<Persistor> persistor_;
  Data data_;
  ErrorHandler onError_;
  std::once_flag loaded_;
  bool loadFailed_ = false;
  std::shared_mutex mutex_;
};

using cirraneConfig = LockedRecord<CirraneConfigData>;
using cfConfig = LockedRecord<CFConfigData>;

// The CFConfig view; a Cloud Foundry UnsetAPI also clears the host record's Ferrow target.
class cfConfigWrapper : public CFConfig {
 public:
  cfConfigWrapper(cfConfig& cf, cirraneConfig& host) : cf_(cf), host_(host) {}

  std::string APIEndpoint() override;
  std::string APIVersion() override;
  std::string AuthenticationEndpoint() override;
  void ClearSession() override;
  models::OrganizationFields CurrentOrganization() override;
  models::SpaceFields CurrentSpace() override;
  std::string DopplerEndpoint() override;
  bool HasAPIEndpoint() override;
  bool HasTargetedOrganization() override;
  bool HasTargetedSpace() override;
  bool IsLoggedIn() override;
  std::string LoggregatorEndpoint() override;
  Time LoginAt() override;
  std::string MinCFCLIVersion() override;
  std::string MinRecommendedCFCLIVersion() override;
  std::string RoutingAPIEndpoint() override;
  std::string SSHOAuthClient() override;
  void SetAPIEndpoint(const std::string& endpoint) override;
  void SetAPIVersion(const std::string& version) override;
  void SetAuthenticationEndpoint(const std::string& endpoint) override;
  void SetDopplerEndpoint(const std::string& endpoint) override;
  void SetLoggregatorEndpoint(const std::string& endpoint) override;
  void SetLoginAt(const Time& loginAt) override;
  void SetMinCFCLIVersion(const std::string& version) override;
  void SetMinRecommendedCFCLIVersion(const std::string& version) override;
  void SetOrganization(const models::OrganizationFields& org) override;
  void SetRoutingAPIEndpoint(const std::string& endpoint) override;
  void SetSSHOAuthClient(const std::string& client) override;
  void SetSpace(const models::SpaceFields& space) override;
  void SetUAAEndpoint(const std::string& endpoint) override;
  void SetUAARefreshToken(const std::string& token) override;
  void SetUAAToken(const std::string& token) override;
  // Stores a renewed token, and the refresh token when one is given, in one raw write; when the
  // save fails, both stay as they were, in memory and in the file, and the failure is returned.
  Result<void> StoreUAATokens(const std::string& token, const std::string& refreshToken);
  std::string UAAEndpoint() override;
  std::string UAARefreshToken() override;
  std::string UAAToken() override;
  void UnsetAPI() override;
  std::string UserEmail() override;
  std::string UserGUID() override;
  std::string Username() override;

  // Settings kept in both records.
  bool IsSSLDisabled();
  std::string Trace();
  std::string ColorEnabled();
  std::string Locale();
  void SetSSLDisabled(bool disabled);
  void SetTrace(const std::string& trace);
  void SetColorEnabled(const std::string& enabled);
  void SetLocale(const std::string& locale);

  // UAAOAuthClient and its secret (not part of the CFConfig view).
  std::string UAAOAuthClient();
  std::string UAAOAuthClientSecret();

 private:
  cfConfig& cf_;
  cirraneConfig& host_;
};

class repository : public virtual ReadWriter {
 public:
  repository(std::unique_ptr<Persistor> cfPersistor, std::unique_ptr<Persistor> hostPersistor, ErrorHandler onError);
  repository(const repository&) = delete;
  repository& operator=(const repository&) = delete;

  std::string APIEndpoint() override;
  models::CFConfig& CFConfig() override;
  std::string FerrowEnvID() override;
  std::string CLIInfoEndpoint() override;
  bool CheckCLIVersionDisabled() override;
  void ClearSession() override;
  std::string CloudName() override;
  std::string CloudType() override;
  std::string ColorEnabled() override;
  std::string ConsoleEndpoint() override;
  models::Account CurrentAccount() override;
  models::Region CurrentRegion() override;
  models::ResourceGroup CurrentResourceGroup() override;
  int64_t HTTPTimeout() override;
  bool HasAPIEndpoint() override;
  bool HasTargetedAccount() override;
  bool HasTargetedCF() override;
  bool HasTargetedFerrow() override;
  bool HasTargetedPublicCF() override;
  bool HasTargetedRegion() override;
  bool HasTargetedResourceGroup() override;
  std::string IAMEndpoint() override;
  std::string IAMID() override;
  std::string IAMRefreshToken() override;
  std::string IAMToken() override;
  std::string VarnAccountID() override;
  bool IsLoggedIn() override;
  bool IsLoggedInWithServiceID() override;
  bool IsSSLDisabled() override;
  std::string Locale() override;
  Time LoginAt() override;
  std::pair<models::PluginRepo, bool> PluginRepo(const std::string& name) override;
  std::vector<models::PluginRepo> PluginRepos() override;
  std::string SDKVersion() override;
  void SetAPIEndpoint(const std::string& endpoint) override;
  void SetAccount(const models::Account& account) override;
  void SetFerrowEnvID(const std::string& envID) override;
  void SetFerrowTargeted(bool targeted) override;
  void SetCLIInfoEndpoint(const std::string& endpoint) override;
  void SetCheckCLIVersionDisabled(bool disabled) override;
  void SetCloudName(const std::string& name) override;
  void SetCloudType(const std::string& type) override;
  void SetColorEnabled(const std::string& enabled) override;
  void SetConsoleEndpoint(const std::string& endpoint) override;
  void SetHTTPTimeout(int64_t timeout) override;
  void SetIAMEndpoint(const std::string& endpoint) override;
  void SetIAMRefreshToken(const std::string& token) override;
  void SetIAMToken(const std::string& token) override;
  // As StoreUAATokens, for the IAM tokens of the host record.
  Result<void> StoreIAMTokens(const std::string& token, const std::string& refreshToken);
  void SetLocale(const std::string& locale) override;
  void SetLoginAt(const Time& loginAt) override;
  void SetPluginRepo(const models::PluginRepo& repo) override;
  void SetRegion(const models::Region& region) override;
  void SetResourceGroup(const models::ResourceGroup& group) override;
  void SetSSLDisabled(bool disabled) override;
  void SetTrace(const std::string& trace) override;
  void SetUpdateCheckInterval(std::chrono::nanoseconds interval) override;
  void SetUpdateNotificationInterval(std::chrono::nanoseconds interval) override;
  void SetUpdateRetryCheckInterval(std::chrono::nanoseconds interval) override;
  void SetUsageStatsDisabled(bool disabled) override;
  std::string Trace() override;
  void UnsetAPI() override;
  void UnsetPluginRepo(const std::string& name) override;
  std::chrono::nanoseconds UpdateCheckInterval() override;
  std::chrono::nanoseconds UpdateNotificationInterval() override;
  std::chrono::nanoseconds UpdateRetryCheckInterval() override;
  bool UsageStatsDisabled() override;
  std::string UserDisplayText() override;
  std::string UserEmail() override;

  // The Cloud Foundry view with the settings kept in both records.
  cfConfigWrapper& CFWrapper() { return cfWrapper_; }

 private:
  repository(std::unique_ptr<Persistor>& cfPersistor, bool cfExists, std::unique_ptr<Persistor> hostPersistor,
             ErrorHandler onError);

  cirraneConfig host_;
  cfConfig cf_;
  cfConfigWrapper cfWrapper_;
};

// The ReadWriter over any two file stores. Nothing is read until the first operation.
std::unique_ptr<ReadWriter> NewCoreConfigFromPersistor(std::unique_ptr<Persistor> cfPersistor,
                                                       std::unique_ptr<Persistor> hostPersistor, ErrorHandler onError);

}  // namespace vexa::sdk::cirrane::models
