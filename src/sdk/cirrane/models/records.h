// The host's two configuration records: its own (CirraneConfigData) and the Cloud Foundry one
// (CFConfigData), with their nested records. Each record also keeps the raw map of the file it
// was read from, so that a token update can write back keys this kit does not know.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json/field_list.h"
#include "sdk/cirrane/models/persistor.h"
#include "sdk/cirrane/models/time.h"

namespace vexa::sdk::cirrane::models {

struct Account {
  std::string GUID;
  std::string Name;
  std::string Owner;
  static constexpr auto Fields() {
    using R = Account;
    return std::tuple{platform::json::MemberField("GUID", &R::GUID), platform::json::MemberField("Name", &R::Name),
                      platform::json::MemberField("Owner", &R::Owner)};
  }
  friend bool operator==(const Account&, const Account&) = default;
};

struct ResourceGroup {
  std::string GUID;
  std::string Name;
  std::string State;
  bool Default = false;
  std::string QuotaID;
  static constexpr auto Fields() {
    using R = ResourceGroup;
    return std::tuple{platform::json::MemberField("GUID", &R::GUID), platform::json::MemberField("Name", &R::Name),
                      platform::json::MemberField("State", &R::State),
                      platform::json::MemberField("Default", &R::Default),
                      platform::json::MemberField("QuotaID", &R::QuotaID)};
  }
  friend bool operator==(const ResourceGroup&, const ResourceGroup&) = default;
};

struct PluginRepo {
  std::string Name;
  std::string URL;
  static constexpr auto Fields() {
    using R = PluginRepo;
    return std::tuple{platform::json::MemberField("Name", &R::Name), platform::json::MemberField("URL", &R::URL)};
  }
  friend bool operator==(const PluginRepo&, const PluginRepo&) = default;
};

// Not stored as such: built from the host record's RegionID and Region.
struct Region {
  std::string MCCPID;
  std::string Name;
  friend bool operator==(const Region&, const Region&) = default;
};

struct QuotaFields {
  std::string GUID;  // "guid", left out when empty
  std::string Name;
  int64_t MemoryLimit = 0;
  int64_t InstanceMemoryLimit = 0;
  int64_t RoutesLimit = 0;
  int64_t ServicesLimit = 0;
  bool NonBasicServicesAllowed = false;
  int64_t AppInstanceLimit = 0;
  static constexpr auto Fields() {
    using R = QuotaFields;
    return std::tuple{platform::json::MemberField("guid", &R::GUID).OmitEmptyText(),
                      platform::json::MemberField("name", &R::Name),
                      platform::json::MemberField("memory_limit", &R::MemoryLimit),
                      platform::json::MemberField("instance_memory_limit", &R::InstanceMemoryLimit),
                      platform::json::MemberField("total_routes", &R::RoutesLimit),
                      platform::json::MemberField("total_services", &R::ServicesLimit),
                      platform::json::MemberField("non_basic_services_allowed", &R::NonBasicServicesAllowed),
                      platform::json::MemberField("app_instance_limit", &R::AppInstanceLimit)};
  }
  friend bool operator==(const QuotaFields&, const QuotaFields&) = default;
};

struct OrganizationFields {
  std::string GUID;
  std::string Name;
  QuotaFields QuotaDefinition;
  static constexpr auto Fields() {
    using R = OrganizationFields;
    return std::tuple{platform::json::MemberField("GUID", &R::GUID), platform::json::MemberField("Name", &R::Name),
                      platform::json::MemberField("QuotaDefinition", &R::QuotaDefinition)};
  }
  friend bool operator==(const OrganizationFields&, const OrganizationFields&) = default;
};

struct SpaceFields {
  std::string GUID;
  std::string Name;
  bool AllowSSH = false;
  static constexpr auto Fields() {
    using R = SpaceFields;
    return std::tuple{platform::json::MemberField("GUID", &R::GUID), platform::json::MemberField("Name", &R::Name),
                      platform::json::MemberField("AllowSSH", &R::AllowSSH)};
  }
  friend bool operator==(const SpaceFields&, const SpaceFields&) = default;
};

// Raw map: every key of the file as read, values undecoded into generic JSON. Kept in ascending
// key order, which is the order a raw write produces.
using RawMap = nlohmann::json;

struct CirraneConfigData : DataInterface {
  std::string APIEndpoint;
  std::string ConsoleEndpoint;
  std::string CloudType;
  std::string CloudName;
  std::string Region;
  std::string RegionID;
  std::string IAMEndpoint;
  std::string IAMToken;
  std::string IAMRefreshToken;
  models::Account Account;
  models::ResourceGroup ResourceGroup;
  Time LoginAt;
  bool FerrowTargeted = false;
  std::string FerrowEnvID;
  std::vector<PluginRepo> PluginRepos;
  bool SSLDisabled = false;
  std::string Locale;
  std::string Trace;
  std::string ColorEnabled;
  int64_t HTTPTimeout = 0;
  std::string CLIInfoEndpoint;
  bool CheckCLIVersionDisabled = false;
  bool UsageStatsDisabled = false;
  std::string SDKVersion;
  std::chrono::nanoseconds UpdateCheckInterval{0};
  std::chrono::nanoseconds UpdateRetryCheckInterval{0};
  std::chrono::nanoseconds UpdateNotificationInterval{0};

  // Written in this order.
  static constexpr auto Fields() {
    using R = CirraneConfigData;
    return std::tuple{platform::json::MemberField("APIEndpoint", &R::APIEndpoint),
                      platform::json::MemberField("ConsoleEndpoint", &R::ConsoleEndpoint),
                      platform::json::MemberField("CloudType", &R::CloudType),
                      platform::json::MemberField("CloudName", &R::CloudName),
                      platform::json::MemberField("Region", &R::Region),
                      platform::json::MemberField("RegionID", &R::RegionID),
                      platform::json::MemberField("IAMEndpoint", &R::IAMEndpoint),
                      platform::json::MemberField("IAMToken", &R::IAMToken),
                      platform::json::MemberField("IAMRefreshToken", &R::IAMRefreshToken),
                      platform::json::MemberField("Account", &R::Account),
                      platform::json::MemberField("ResourceGroup", &R::ResourceGroup),
                      platform::json::MemberField("LoginAt", &R::LoginAt),
                      platform::json::MemberField("FerrowTargeted", &R::FerrowTargeted),
                      platform::json::MemberField("FerrowEnvID", &R::FerrowEnvID),
                      platform::json::MemberField("PluginRepos", &R::PluginRepos),
                      platform::json::MemberField("SSLDisabled", &R::SSLDisabled),
                      platform::json::MemberField("Locale", &R::Locale),
                      platform::json::MemberField("Trace", &R::Trace),
                      platform::json::MemberField("ColorEnabled", &R::ColorEnabled),
                      platform::json::MemberField("HTTPTimeout", &R::HTTPTimeout),
                      platform::json::MemberField("CLIInfoEndpoint", &R::CLIInfoEndpoint),
                      platform::json::MemberField("CheckCLIVersionDisabled", &R::CheckCLIVersionDisabled),
                      platform::json::MemberField("UsageStatsDisabled", &R::UsageStatsDisabled),
                      platform::json::MemberField("SDKVersion", &R::SDKVersion),
                      platform::json::MemberField("UpdateCheckInterval", &R::UpdateCheckInterval),
                      platform::json::MemberField("UpdateRetryCheckInterval", &R::UpdateRetryCheckInterval),
                      platform::json::MemberField("UpdateNotificationInterval", &R::UpdateNotificationInterval)};
  }

  RawMap raw = RawMap::object();
  // True once the raw map came from a decoded file (not when the store created the file).
  bool rawFromFile = false;

  // Typed form: the fields above in declaration order, indented by two spaces.
  Result<std::string> Marshal() override;
  // Typed fields first (unknown keys ignored, missing keys keep their value), then the raw map.
  Result<void> Unmarshal(const std::string& bytes) override;
  // The typed form as a generic object (what a typed write leaves in the raw map).
  Result<RawMap> ToRawMap() const;
};

struct CFConfigData : DataInterface {
  static constexpr int64_t kCurrentVersion = 3;

  int64_t ConfigVersion = 0;
  std::string Target;
  std::string APIVersion;
  std::string AuthorizationEndpoint;
  std::string LoggregatorEndpoint;
  std::string DopplerEndpoint;
  std::string UaaEndpoint;
  std::string RoutingAPIEndpoint;
  Time LoginAt;
  std::string AccessToken;
  std::string RefreshToken;
  std::string UAAOAuthClient;
  std::string UAAOAuthClientSecret;
  std::string SSHOAuthClient;
  models::OrganizationFields OrganizationFields;
  models::SpaceFields SpaceFields;
  bool SSLDisabled = false;
  uint64_t AsyncTimeout = 0;
  std::string Trace;
  std::string ColorEnabled;
  std::string Locale;
  std::vector<PluginRepo> PluginRepos;
  std::string MinCLIVersion;
  std::string MinRecommendedCLIVersion;

  // Written in this order.
  static constexpr auto Fields() {
    using R = CFConfigData;
    return std::tuple{platform::json::MemberField("ConfigVersion", &R::ConfigVersion),
                      platform::json::MemberField("Target", &R::Target),
                      platform::json::MemberField("APIVersion", &R::APIVersion),
                      platform::json::MemberField("AuthorizationEndpoint", &R::AuthorizationEndpoint),
                      platform::json::MemberField("LoggregatorEndpoint", &R::LoggregatorEndpoint),
                      platform::json::MemberField("DopplerEndpoint", &R::DopplerEndpoint),
                      platform::json::MemberField("UaaEndpoint", &R::UaaEndpoint),
                      platform::json::MemberField("RoutingAPIEndpoint", &R::RoutingAPIEndpoint),
                      platform::json::MemberField("LoginAt", &R::LoginAt),
                      platform::json::MemberField("AccessToken", &R::AccessToken),
                      platform::json::MemberField("RefreshToken", &R::RefreshToken),
                      platform::json::MemberField("UAAOAuthClient", &R::UAAOAuthClient),
                      platform::json::MemberField("UAAOAuthClientSecret", &R::UAAOAuthClientSecret),
                      platform::json::MemberField("SSHOAuthClient", &R::SSHOAuthClient),
                      platform::json::MemberField("OrganizationFields", &R::OrganizationFields),
                      platform::json::MemberField("SpaceFields", &R::SpaceFields),
                      platform::json::MemberField("SSLDisabled", &R::SSLDisabled),
                      platform::json::MemberField("AsyncTimeout", &R::AsyncTimeout),
                      platform::json::MemberField("Trace", &R::Trace),
                      platform::json::MemberField("ColorEnabled", &R::ColorEnabled),
                      platform::json::MemberField("Locale", &R::Locale),
                      platform::json::MemberField("PluginRepos", &R::PluginRepos),
                      platform::json::MemberField("MinCLIVersion", &R::MinCLIVersion),
                      platform::json::MemberField("MinRecommendedCLIVersion", &R::MinRecommendedCLIVersion)};
  }

  RawMap raw = RawMap::object();
  bool rawFromFile = false;

  // Sets ConfigVersion to 3, then writes the typed form.
  Result<std::string> Marshal() override;
  // A file of another format version reads as an empty record.
  Result<void> Unmarshal(const std::string& bytes) override;
  Result<RawMap> ToRawMap() const;
};

// Indented (two spaces) text of a generic value, keys in the value's own order. Characters that
// are unsafe inside HTML (<, >, &) and the JavaScript line separators are written as \u escapes.
std::string MarshalIndentJSON(const nlohmann::ordered_json& value);
std::string MarshalIndentJSON(const nlohmann::json& value);

// The parser's message without the library's exception prefix and without the text it read last
// (which may be part of a secret): "parse error at line 3, column 7: syntax error ...".
std::string JSONErrorText(const std::exception& error);

}  // namespace vexa::sdk::cirrane::models
