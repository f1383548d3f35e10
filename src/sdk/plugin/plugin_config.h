// The plugin's own key-value configuration: one JSON object in "config.json" in the plugin's
// directory, loaded at the first operation and written whole by every Set and Erase.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "sdk/cirrane/models/persistor.h"

namespace vexa::sdk::plugin {

// A stored value that does not convert to the type a getter asked for.
struct PluginConfigInvalidTypeError {
  std::string Key;
  std::string ExpectedType;
  nlohmann::json Value;

  // "plugin config: invalid type of value for key '<key>', expected type <type>, but got <kind>"
  std::string Error() const;
};

// A getter's answer: the value (the default when the stored value does not convert) and, in that
// case, the typed error.
template <class T>
struct ConfigValue {
  T value{};
  std::optional<PluginConfigInvalidTypeError> error;

  bool ok() const { return !error.has_value(); }
};

class PluginConfig {
 public:
  virtual ~PluginConfig() = default;

  // The stored value; nothing when the key is absent or holds null.
  virtual std::optional<nlohmann::json> Get(const std::string& key) = 0;
  virtual nlohmann::json GetWithDefault(const std::string& key, const nlohmann::json& defaultValue) = 0;

  virtual ConfigValue<std::string> GetString(const std::string& key) = 0;
  virtual ConfigValue<std::string> GetStringWithDefault(const std::string& key, const std::string& defaultValue) = 0;
  virtual ConfigValue<bool> GetBool(const std::string& key) = 0;
  virtual ConfigValue<bool> GetBoolWithDefault(const std::string& key, bool defaultValue) = 0;
  virtual ConfigValue<int64_t> GetInt(const std::string& key) = 0;
  virtual ConfigValue<int64_t> GetIntWithDefault(const std::string& key, int64_t defaultValue) = 0;
  virtual ConfigValue<double> GetFloat(const std::string& key) = 0;
  virtual ConfigValue<double> GetFloatWithDefault(const std::string& key, double defaultValue) = 0;
  virtual ConfigValue<std::vector<std::string>> GetStringSlice(const std::string& key) = 0;
  virtual ConfigValue<std::vector<int64_t>> GetIntSlice(const std::string& key) = 0;
  virtual ConfigValue<std::vector<double>> GetFloatSlice(const std::string& key) = 0;
  virtual ConfigValue<std::map<std::string, nlohmann::json>> GetStringMap(const std::string& key) = 0;
  virtual ConfigValue<std::map<std::string, std::string>> GetStringMapString(const std::string& key) = 0;

  virtual bool Exists(const std::string& key) = 0;
  // Store or remove the key and save the whole file. On a failed save the change stays in
  // memory and the error says "Unable to save plugin config: " (translated) and the cause.
  virtual Result<void> Set(const std::string& key, const nlohmann::json& value) = 0;
  virtual Result<void> Erase(const std::string& key) = 0;
};

// Called when the first load fails; the frame's handler ends the run (status 2, see start.h).
using PluginConfigLoadFailure = std::function<void(const Error&)>;

std::unique_ptr<PluginConfig> NewPluginConfig(std::unique_ptr<cirrane::models::Persistor> persistor,
                                              PluginConfigLoadFailure onLoadFailure);

// The conversions behind the typed getters (exposed for the plugin's own use).
namespace convert {
std::optional<std::string> ToString(const nlohmann::json& value);
std::optional<bool> ToBool(const nlohmann::json& value);
std::optional<int64_t> ToInt(const nlohmann::json& value);
std::optional<double> ToFloat(const nlohmann::json& value);
// Integer text with optional sign; decimal, 0x (hex), 0o or leading 0 (octal), 0b (binary);
// underscores only between digits; within the signed 64-bit range.
std::optional<int64_t> ParseIntText(const std::string& text);
// A 64-bit floating-point number: decimal or hexadecimal form, Inf, Infinity, NaN.
std::optional<double> ParseFloatText(const std::string& text);
}  // namespace convert

}  // namespace vexa::sdk::plugin
