// The host's two configuration records: its own (CirraneConfigData) and the Cloud Foundry one
// (CFConfigData), with their nested records. Each record also keeps the raw map of the file it
// was read from, so that a token update can write back keys this kit does not know.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/cirrane/models/persistor.h"
#include "sdk/cirrane/models/time.h"

namespace vexa::sdk::cirrane::models {

struct Account {
  std::string GUID;
  std::string Name;
  std::string Owner;
  friend bool operator==(const Account&, const Account&) = default;
};

struct ResourceGroup {
  std::string GUID;
  std::string Name;
  std::string State;
  bool Default = false;
  std::string QuotaID;
  friend bool operator==(const ResourceGroup&, const ResourceGroup&) = default;
};

struct PluginRepo {
  std::string Name;
  std::string URL;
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
  friend bool operator==(const QuotaFields&, const QuotaFields&) = default;
};

struct OrganizationFields {
  std::string GUID;
  std::string Name;
  QuotaFields QuotaDefinition;
  friend bool operator==(const OrganizationFields&, const OrganizationFields&) = default;
};

struct SpaceFields {
  std::string GUID;
  std::string Name;
  bool AllowSSH = false;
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
