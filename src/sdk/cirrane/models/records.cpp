#include "sdk/cirrane/models/records.h"

#include "sdk/cirrane/models/json_codec.h"

namespace vexa::sdk::cirrane::models {

using codec::FieldFlag;
using codec::kOmitEmpty;
using codec::kPlain;
using codec::RecordOf;

// One field list per record; keys are written in this order.

template <RecordOf<Account> Self, class V>
void visitFields(Self& r, V&& v) {
  v("GUID", r.GUID, kPlain);
  v("Name", r.Name, kPlain);
  v("Owner", r.Owner, kPlain);
}

template <RecordOf<ResourceGroup> Self, class V>
void visitFields(Self& r, V&& v) {
  v("GUID", r.GUID, kPlain);
  v("Name", r.Name, kPlain);
  v("State", r.State, kPlain);
  v("Default", r.Default, kPlain);
  v("QuotaID", r.QuotaID, kPlain);
}

template <RecordOf<PluginRepo> Self, class V>
void visitFields(Self& r, V&& v) {
  v("Name", r.Name, kPlain);
  v("URL", r.URL, kPlain);
}

template <RecordOf<QuotaFields> Self, class V>
void visitFields(Self& r, V&& v) {
  v("guid", r.GUID, kOmitEmpty);
  v("name", r.Name, kPlain);
  v("memory_limit", r.MemoryLimit, kPlain);
  v("instance_memory_limit", r.InstanceMemoryLimit, kPlain);
  v("total_routes", r.RoutesLimit, kPlain);
  v("total_services", r.ServicesLimit, kPlain);
  v("non_basic_services_allowed", r.NonBasicServicesAllowed, kPlain);
  v("app_instance_limit", r.AppInstanceLimit, kPlain);
}

template <RecordOf<OrganizationFields> Self, class V>
void visitFields(Self& r, V&& v) {
  v("GUID", r.GUID, kPlain);
  v("Name", r.Name, kPlain);
  v("QuotaDefinition", r.QuotaDefinition, kPlain);
}

template <RecordOf<SpaceFields> Self, class V>
void visitFields(Self& r, V&& v) {
  v("GUID", r.GUID, kPlain);
  v("Name", r.Name, kPlain);
  v("AllowSSH", r.AllowSSH, kPlain);
}

template <RecordOf<CirraneConfigData> Self, class V>
void visitFields(Self& r, V&& v) {
  v("APIEndpoint", r.APIEndpoint, kPlain);
  v("ConsoleEndpoint", r.ConsoleEndpoint, kPlain);
  v("CloudType", r.CloudType, kPlain);
  v("CloudName", r.CloudName, kPlain);
  v("Region", r.Region, kPlain);
  v("RegionID", r.RegionID, kPlain);
  v("IAMEndpoint", r.IAMEndpoint, kPlain);
  v("IAMToken", r.IAMToken, kPlain);
  v("IAMRefreshToken", r.IAMRefreshToken, kPlain);
  v("Account", r.Account, kPlain);
  v("ResourceGroup", r.ResourceGroup, kPlain);
  v("LoginAt", r.LoginAt, kPlain);
  v("FerrowTargeted", r.FerrowTargeted, kPlain);
  v("FerrowEnvID", r.FerrowEnvID, kPlain);
  v("PluginRepos", r.PluginRepos, kPlain);
  v("SSLDisabled", r.SSLDisabled, kPlain);
  v("Locale", r.Locale, kPlain);
  v("Trace", r.Trace, kPlain);
  v("ColorEnabled", r.ColorEnabled, kPlain);
  v("HTTPTimeout", r.HTTPTimeout, kPlain);
  v("CLIInfoEndpoint", r.CLIInfoEndpoint, kPlain);
  v("CheckCLIVersionDisabled", r.CheckCLIVersionDisabled, kPlain);
  v("UsageStatsDisabled", r.UsageStatsDisabled, kPlain);
  v("SDKVersion", r.SDKVersion, kPlain);
  v("UpdateCheckInterval", r.UpdateCheckInterval, kPlain);
  v("UpdateRetryCheckInterval", r.UpdateRetryCheckInterval, kPlain);
  v("UpdateNotificationInterval", r.UpdateNotificationInterval, kPlain);
}

template <RecordOf<CFConfigData> Self, class V>
void visitFields(Self& r, V&& v) {
  v("ConfigVersion", r.ConfigVersion, kPlain);
  v("Target", r.Target, kPlain);
  v("APIVersion", r.APIVersion, kPlain);
  v("AuthorizationEndpoint", r.AuthorizationEndpoint, kPlain);
  v("LoggregatorEndpoint", r.LoggregatorEndpoint, kPlain);
  v("DopplerEndpoint", r.DopplerEndpoint, kPlain);
  v("UaaEndpoint", r.UaaEndpoint, kPlain);
  v("RoutingAPIEndpoint", r.RoutingAPIEndpoint, kPlain);
  v("LoginAt", r.LoginAt, kPlain);
  v("AccessToken", r.AccessToken, kPlain);
  v("RefreshToken", r.RefreshToken, kPlain);
  v("UAAOAuthClient", r.UAAOAuthClient, kPlain);
  v("UAAOAuthClientSecret", r.UAAOAuthClientSecret, kPlain);
  v("SSHOAuthClient", r.SSHOAuthClient, kPlain);
  v("OrganizationFields", r.OrganizationFields, kPlain);
  v("SpaceFields", r.SpaceFields, kPlain);
  v("SSLDisabled", r.SSLDisabled, kPlain);
  v("AsyncTimeout", r.AsyncTimeout, kPlain);
  v("Trace", r.Trace, kPlain);
  v("ColorEnabled", r.ColorEnabled, kPlain);
  v("Locale", r.Locale, kPlain);
  v("PluginRepos", r.PluginRepos, kPlain);
  v("MinCLIVersion", r.MinCLIVersion, kPlain);
  v("MinRecommendedCLIVersion", r.MinRecommendedCLIVersion, kPlain);
}

namespace {

std::string escapeForHTML(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

template <class Record>
Result<nlohmann::ordered_json> encodeRecord(const Record& record) {
  try {
    nlohmann::ordered_json out;
    codec::encodeValue(out, record);
    return out;
  } catch (const codec::CodecError& e) {
    return Fail(e.what());
  }
}

template <class Record>
Result<std::string> marshalRecord(const Record& record) {
  auto json = encodeRecord(record);
  if (!json) return std::unexpected(json.error());
  return MarshalIndentJSON(*json);
}

Result<nlohmann::json> parseObject(const std::string& bytes) {
  try {
    auto value = nlohmann::json::parse(bytes);
    if (value.is_null()) return nlohmann::json::object();
    if (!value.is_object()) {
      return Fail(std::string("json: cannot unmarshal ") + codec::kindOf(value) + " into a configuration record");
    }
    return value;
  } catch (const std::exception& e) {
    return Fail(JSONErrorText(e));
  }
}

template <class Record>
Result<void> decodeInto(const nlohmann::json& object, Record& record) {
  try {
    codec::decodeValue(object, record, "");
    return {};
  } catch (const codec::CodecError& e) {
    return Fail(e.what());
  } catch (const std::exception& e) {
    return Fail(JSONErrorText(e));
  }
}

template <class Record>
Result<RawMap> rawOf(const Record& record) {
  auto json = encodeRecord(record);
  if (!json) return std::unexpected(json.error());
  // Re-read into the sorted map: a raw write lists keys in ascending order.
  return RawMap::parse(json->dump());
}

}  // namespace

std::string MarshalIndentJSON(const nlohmann::ordered_json& value) {
  return escapeForHTML(value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::string MarshalIndentJSON(const nlohmann::json& value) {
  return escapeForHTML(value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string JSONErrorText(const std::exception& error) {
  std::string text = error.what();
  // "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
  if (text.rfind("[json.exception.", 0) == 0) {
    const auto close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  // The parser quotes the text it read last, which may be part of a stored token; the line and
  // column say where the file is damaged without it.
  if (const auto quoted = text.find("; last read: "); quoted != std::string::npos)
    text.erase(quoted);
  return text;
}

Result<std::string> CirraneConfigData::Marshal() { return marshalRecord(*this); }

Result<void> CirraneConfigData::Unmarshal(const std::string& bytes) {
  auto object = parseObject(bytes);
  if (!object) return std::unexpected(object.error());
  // Decode into a copy: a file that fails half-way leaves the record as it was.
  CirraneConfigData decoded = *this;
  auto done = decodeInto(*object, decoded);
  if (!done) return done;
  *this = std::move(decoded);
  raw = std::move(*object);
  rawFromFile = true;
  return {};
}

Result<RawMap> CirraneConfigData::ToRawMap() const { return rawOf(*this); }

Result<std::string> CFConfigData::Marshal() {
  ConfigVersion = kCurrentVersion;
  return marshalRecord(*this);
}

Result<void> CFConfigData::Unmarshal(const std::string& bytes) {
  auto object = parseObject(bytes);
  if (!object) return std::unexpected(object.error());
  CFConfigData decoded = *this;
  auto done = decodeInto(*object, decoded);
  if (!done) return done;
  if (decoded.ConfigVersion != kCurrentVersion) {
    // A file of another format version is treated as empty.
    *this = CFConfigData{};
    return {};
  }
  *this = std::move(decoded);
  raw = std::move(*object);
  rawFromFile = true;
  return {};
}

Result<RawMap> CFConfigData::ToRawMap() const { return rawOf(*this); }

}  // namespace vexa::sdk::cirrane::models
