/*
 * Answers typed questions about a plugin's key-value settings and saves changes to them. Every
 * getter and Exists go through Get, which takes the shared lock, makes sure the one-time load has
 * run and hands back a copy; conversion then works on that copy without the lock. Set and Erase
 * take the exclusive lock, load in the same way and pass their change to update, which runs it
 * inside the persistor's Update. The functions in convert decide which stored kinds a typed getter
 * accepts and report a refusal as an empty optional, which the getters turn into a typed error
 * beside the default value.
 */
#include "sdk/plugin/plugin_config.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "platform/json/json.h"

#include "platform/os/console.h"
#include "sdk/cirrane/models/records.h"
#include "sdk/i18n/i18n.h"

namespace vexa::sdk::plugin {

namespace {

// The type names a message shows for stored values (the names the host's tools use).
std::string storedTypeName(const nlohmann::json& value) {
  // The order of the words matters: each position stands for one JSON kind. Numbers share one
  // word, so a stored 3 is reported as float64 just like 3.5.
  static constexpr platform::json::TypeWords kWords{"<nil>",  "bool",           "float64",
                                                    "string", "[]interface {}", "map[string]interface {}"};
  return std::string(platform::json::TypeName(platform::json::TypeOf(value), kWords));
}

// Works on ASCII letters only and ignores the locale; other bytes pass through unchanged.
char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// Underscores may only separate digits (or follow a base prefix), never lead, trail or repeat.
bool underscoreOK(std::string_view s) {
  // saw remembers the kind of the last character: '^' for the start, '0' for a digit or base
  // prefix, '_' for an underscore and '!' for anything else. An underscore is accepted only after
  // '0', so "0x_1f" and "1_000" pass, while "_1", "1__0" and "1._5" fail.
  char saw = '^';
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (lowerAscii(s[1]) == 'b' || lowerAscii(s[1]) == 'o' || lowerAscii(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = lowerAscii(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    // A point, exponent letter or sign directly after an underscore is refused, as in "1_.5".
    if (saw == '_') return false;
    saw = '!';
  }
  // Catches a trailing underscore, which no later character could reject.
  return saw != '_';
}

// Shortest decimal text that reads back to the same double, never with an exponent.
std::string formatFloat(double value) {
  // The longest fixed form of a double, a tiny negative number with its leading zeros, needs well
  // under 400 characters, so the result code is not examined. A whole number gets no point: 3.0
  // becomes "3".
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace

// Names the kind of the stored value but not its content, which remains available in Value. A key
// "port" holding "abc" and read as an integer ends in "expected type int, but got string".
std::string PluginConfigInvalidTypeError::Error() const {
  return "plugin config: invalid type of value for key '" + Key + "', expected type " + ExpectedType + ", but got " +
         storedTypeName(Value);
}

namespace convert {

// Takes the sign first, then the base from the prefix, then gathers digits with an overflow test
// before each step. The whole text must be used up, so spaces or a fraction make it fail.
std::optional<int64_t> ParseIntText(const std::string& text) {
  std::string_view s = text;
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Kept with its base prefix, because underscoreOK must see the prefix to allow "0x_10".
  const std::string_view unsignedText = s;
  unsigned base = 10;
  if (s[0] == '0') {
    // A prefix counts only when something follows it. A bare "0x" falls to the octal branch, where
    // 'x' is no valid digit, and is refused.
    if (s.size() >= 3 && lowerAscii(s[1]) == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lowerAscii(s[1]) == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lowerAscii(s[1]) == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else {
      // A leading zero means octal: "010" gives 8 and "08" fails. For "0" alone nothing is left to
      // read, and the value stays 0.
      base = 8;
      s.remove_prefix(1);
    }
  }
  // The negative side reaches one further than the positive side, so the limit depends on the
  // sign.
  const uint64_t limit = negative ? (uint64_t{1} << 63) : (uint64_t{1} << 63) - 1;
  uint64_t value = 0;
  bool underscores = false;
  for (const char c : s) {
    unsigned digit;
    // Skipped here and judged after the loop, since their placement depends on the neighbouring
    // characters.
    if (c == '_') {
      underscores = true;
      continue;
    }
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z') {
      // Any letter becomes a digit from 10 to 35; the comparison with the base below rejects those
      // that do not belong, such as 'g' in hex.
      digit = static_cast<unsigned>(lowerAscii(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= base) return std::nullopt;
    // Tested before multiplying, so value never wraps. With limit 9223372036854775807 and value
    // 922337203685477580, a next digit 7 fits, because (limit - 7) / 10 equals value, while 8
    // gives a quotient one smaller and is refused.
    if (value > (limit - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  if (underscores && !underscoreOK(unsignedText)) return std::nullopt;
  // The magnitude 2^63 has no positive int64_t counterpart, so the minimum is returned directly
  // instead of being negated.
  if (negative)
    return value == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
  return static_cast<int64_t>(value);
}

// Handles the named values, sign, underscores and hex prefix itself, because std::from_chars
// accepts neither a leading '+', nor underscores, nor "0x". The rest goes to from_chars, which
// does not depend on the locale.
std::optional<double> ParseFloatText(const std::string& text) {
  std::string_view s = text;
  if (s.empty()) return std::nullopt;
  // Compared before the sign is removed, so "NaN" is accepted but "+nan" is not.
  if (equalsIgnoringCase(s, "nan")) return std::numeric_limits<double>::quiet_NaN();
  bool negative = false;
  std::string_view body = s;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equalsIgnoringCase(body, "inf") || equalsIgnoringCase(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (body.empty()) return std::nullopt;
  std::string digits;
  digits.reserve(body.size());
  bool underscores = false;
  for (const char c : body) {
    if (c == '_') {
      underscores = true;
    } else {
      digits.push_back(c);
    }
  }
  // Checked on the text before underscores were dropped: "1_0.5" is read as 10.5, but "1_.5" is
  // refused.
  if (underscores && !underscoreOK(s)) return std::nullopt;
  std::chars_format format = std::chars_format::general;
  std::string_view number = digits;
  if (number.size() >= 2 && number[0] == '0' && lowerAscii(number[1]) == 'x') {
    // A hexadecimal mantissa needs its binary exponent ("0x1p-2").
    if (number.find_first_of("pP") == std::string_view::npos) return std::nullopt;
    // The hex format expects the digits without "0x", so the prefix is cut off here. "0x1p-2" is
    // then read as "1p-2" and gives 0.25.
    format = std::chars_format::hex;
    number.remove_prefix(2);
  }
  // Only digits, a point, an exponent and its sign may follow: no second sign, no "inf" text.
  if (number.empty() || number[0] == '+' || number[0] == '-') return std::nullopt;
  // A coarse filter on characters only; their order is left to from_chars. "1p5" passes here but
  // fails below, because the decimal format stops at the 'p'.
  for (const char c : number) {
    const char l = lowerAscii(c);
    const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || l == 'e' || l == 'p' ||
                    (format == std::chars_format::hex && l >= 'a' && l <= 'f');
    if (!ok) return std::nullopt;
  }
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value, format);
  // Both conditions are needed: the code catches overflow such as "1e400", and the pointer catches
  // text left over after a valid number, as in "1.2.3".
  if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return std::nullopt;
  return negative ? -value : value;
}

// Converts scalars only; null, arrays and objects give nothing.
std::optional<std::string> ToString(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return std::string(value.get<bool>() ? "true" : "false");
  // Must come before the integer test, which is also true for unsigned values; otherwise a number
  // above the int64_t maximum would come out negative.
  if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  if (value.is_number_float()) return formatFloat(value.get<double>());
  return std::nullopt;
}

// Accepts JSON booleans and the exact spellings listed. The string "1" is true, but the number 1,
// "yes" and "tRUE" give nothing.
std::optional<bool> ToBool(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (!value.is_string()) return std::nullopt;
  const std::string text = value.get<std::string>();
  for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == yes) return true;
  }
  for (const char* no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

// Fractions are cut towards zero, so 3.9 gives 3 and -3.9 gives -3. A string has to be an integer
// by ParseIntText's rules: "3.9" is refused and "010" gives 8.
std::optional<int64_t> ToInt(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    // Values from 2^63 upwards would change sign in the cast.
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    const double truncated = std::trunc(value.get<double>());
    // Outside the 64-bit range a conversion has no meaningful result: refuse it.
    if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) return std::nullopt;
    return static_cast<int64_t>(truncated);
  }
  if (value.is_string()) return ParseIntText(value.get<std::string>());
  return std::nullopt;
}

// Any JSON number is accepted; an integer beyond 2^53 may be rounded to the nearest double.
// Booleans are refused.
std::optional<double> ToFloat(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return ParseFloatText(value.get<std::string>());
  return std::nullopt;
}

}  // namespace convert

namespace {

// The configuration map as a persistable record: one JSON object, keys in ascending order.
class PluginConfigFile : public cirrane::models::DataInterface {
 public:
  // Must remain an object: erasing by key throws on a json that holds null.
  nlohmann::json map = nlohmann::json::object();

  Result<std::string> Marshal() override { return cirrane::models::MarshalIndentJSON(map); }

  // Parses into a local value and replaces map only once the content proves to be an object, so a
  // failure leaves the earlier map intact. Parser exceptions become error results.
  Result<void> Unmarshal(const std::string& bytes) override {
    try {
      auto parsed = nlohmann::json::parse(bytes);
      // A file holding just null counts as having no content and leaves map as it was.
      if (parsed.is_null()) return {};
      if (!parsed.is_object())
        return Fail("json: cannot unmarshal " + storedTypeName(parsed) + " into the plugin configuration");
      map = std::move(parsed);
      return {};
    } catch (const std::exception& e) {
      return Fail(cirrane::models::JSONErrorText(e));
    }
  }
};

// Shares one in-memory map between threads. Methods that hold mutex_ must not call Get or another
// locking method, because the mutex is not recursive.
class pluginConfig final : public PluginConfig {
 public:
  pluginConfig(std::unique_ptr<cirrane::models::Persistor> persistor, PluginConfigLoadFailure onLoadFailure)
      : persistor_(std::move(persistor)), onLoadFailure_(std::move(onLoadFailure)) {}

  // Returns a copy, since a reference into the map could be changed by a Set after the lock is
  // gone. A stored null looks like an absent key, so typed getters answer it with the default and
  // no error.
  std::optional<nlohmann::json> Get(const std::string& key) override {
    std::shared_lock lock(mutex_);
    ensureLoaded();
    const auto it = data_.map.find(key);
    if (it == data_.map.end() || it->is_null()) return std::nullopt;
    return *it;
  }

  // Does no conversion: a stored value of another kind than the default is returned as it is.
  nlohmann::json GetWithDefault(const std::string& key, const nlohmann::json& defaultValue) override {
    auto value = Get(key);
    return value ? std::move(*value) : defaultValue;
  }

  // Absent and empty look the same in this answer; Exists tells them apart.
  ConfigValue<std::string> GetString(const std::string& key) override { return GetStringWithDefault(key, ""); }
  ConfigValue<std::string> GetStringWithDefault(const std::string& key, const std::string& def) override {
    return scalar<std::string>(key, def, "string", convert::ToString);
  }
  ConfigValue<bool> GetBool(const std::string& key) override { return GetBoolWithDefault(key, false); }
  ConfigValue<bool> GetBoolWithDefault(const std::string& key, bool def) override {
    return scalar<bool>(key, def, "bool", convert::ToBool);
  }
  ConfigValue<int64_t> GetInt(const std::string& key) override { return GetIntWithDefault(key, 0); }
  ConfigValue<int64_t> GetIntWithDefault(const std::string& key, int64_t def) override {
    return scalar<int64_t>(key, def, "int", convert::ToInt);
  }
  ConfigValue<double> GetFloat(const std::string& key) override { return GetFloatWithDefault(key, 0); }
  ConfigValue<double> GetFloatWithDefault(const std::string& key, double def) override {
    return scalar<double>(key, def, "float", convert::ToFloat);
  }

  ConfigValue<std::vector<std::string>> GetStringSlice(const std::string& key) override {
    return slice<std::string>(key, "[]string", convert::ToString);
  }
  ConfigValue<std::vector<int64_t>> GetIntSlice(const std::string& key) override {
    return slice<int64_t>(key, "[]int", convert::ToInt);
  }
  ConfigValue<std::vector<double>> GetFloatSlice(const std::string& key) override {
    return slice<double>(key, "[]float64", convert::ToFloat);
  }

  // Only the outer value must be an object. Members keep their own kinds, nulls included.
  ConfigValue<std::map<std::string, nlohmann::json>> GetStringMap(const std::string& key) override {
    ConfigValue<std::map<std::string, nlohmann::json>> out;
    auto value = Get(key);
    if (!value) return out;
    if (!value->is_object()) {
      out.error = PluginConfigInvalidTypeError{key, "map[string]interface{}", *value};
      return out;
    }
    for (const auto& [member, memberValue] : value->items()) out.value.emplace(member, memberValue);
    return out;
  }

  // Converts all members or none: {"a": 1, "b": true} gives "1" and "true", but one null or nested
  // member leaves the result empty with an error.
  ConfigValue<std::map<std::string, std::string>> GetStringMapString(const std::string& key) override {
    ConfigValue<std::map<std::string, std::string>> out;
    auto value = Get(key);
    if (!value) return out;
    std::map<std::string, std::string> converted;
    bool ok = value->is_object();
    if (ok) {
      for (const auto& [member, memberValue] : value->items()) {
        auto text = convert::ToString(memberValue);
        if (!text) {
          ok = false;
          break;
        }
        converted.emplace(member, std::move(*text));
      }
    }
    if (!ok) {
      out.error = PluginConfigInvalidTypeError{key, "map[string]string", *value};
      return out;
    }
    out.value = std::move(converted);
    return out;
  }

  // False for a stored null too, so a key can be present in the file and still not exist here.
  bool Exists(const std::string& key) override { return Get(key).has_value(); }

  // The load comes before update, because update relies on loadFailed_ being settled.
  Result<void> Set(const std::string& key, const nlohmann::json& value) override {
    std::unique_lock lock(mutex_);
    ensureLoaded();
    return update([&] { data_.map[key] = value; });
  }

  // Removing an absent key is no error, and the save still takes place.
  Result<void> Erase(const std::string& key) override {
    std::unique_lock lock(mutex_);
    ensureLoaded();
    return update([&] { data_.map.erase(key); });
  }

 private:
  // call_once lets readers that hold only the shared lock load safely: one fills data_ while the
  // others wait. The failure handler runs inside it with mutex_ held, so it must not call back
  // into this object. If the handler returns, getters go on with the map as it stands and update
  // refuses to save.
  void ensureLoaded() {
    std::call_once(loaded_, [this] {
      if (auto loaded = persistor_->Load(data_); !loaded) {
        loadFailed_ = true;
        if (onLoadFailure_) onLoadFailure_(loaded.error());
      }
    });
  }

  // Applies the change to the file as it is now (other processes may have changed other keys
  // since it was loaded) and saves it, under the file's lock.
  template <class Change>
  Result<void> update(Change change) {
    // A file that could not be loaded is never replaced.
    if (loadFailed_) return Fail(i18n::T("Unable to save plugin config: ") + "the file could not be loaded");
    // Tells whether Update got as far as running the change, so that an early failure does not
    // lose it and a later one does not apply it twice.
    bool applied = false;
    auto saved = persistor_->Update(data_, [&]() -> Result<void> {
      applied = true;
      change();
      return {};
    });
    if (!applied) change();  // as with any failed save, the change stays in memory
    if (!saved) return Fail(i18n::T("Unable to save plugin config: ") + saved.error().Text());
    return {};
  }

  // Starts from the default and replaces it only after a successful conversion. With a default of
  // 5 and a stored "abc", an integer read gives 5 and an error.
  template <class T, class Convert>
  ConfigValue<T> scalar(const std::string& key, T def, const char* expected, Convert convertValue) {
    ConfigValue<T> out{def, std::nullopt};
    auto value = Get(key);
    if (!value) return out;
    auto converted = convertValue(*value);
    if (!converted) {
      out.error = PluginConfigInvalidTypeError{key, expected, *value};
      return out;
    }
    out.value = std::move(*converted);
    return out;
  }

  // All or nothing: [1, "x"] read as integers gives an empty vector, and the error carries the
  // whole array, not the failing element. A single scalar is not treated as a list of one.
  template <class T, class Convert>
  ConfigValue<std::vector<T>> slice(const std::string& key, const char* expected, Convert convertValue) {
    ConfigValue<std::vector<T>> out;
    auto value = Get(key);
    if (!value) return out;
    std::vector<T> converted;
    bool ok = value->is_array();
    if (ok) {
      for (const auto& element : *value) {
        auto item = convertValue(element);
        if (!item) {
          ok = false;
          break;
        }
        converted.push_back(std::move(*item));
      }
    }
    if (!ok) {
      out.error = PluginConfigInvalidTypeError{key, expected, *value};
      return out;
    }
    out.value = std::move(converted);
    return out;
  }

  std::unique_ptr<cirrane::models::Persistor> persistor_;
  PluginConfigLoadFailure onLoadFailure_;
  // Guarded by mutex_, except that the first load writes it under loaded_.
  PluginConfigFile data_;
  std::once_flag loaded_;
  // Written only during the one-time load and read after ensureLoaded has returned.
  bool loadFailed_ = false;
  std::shared_mutex mutex_;
};

}  // namespace

// Takes ownership of the persistor, which must not be null because the first operation uses it
// unchecked. The failure handler may be empty.
std::unique_ptr<PluginConfig> NewPluginConfig(std::unique_ptr<cirrane::models::Persistor> persistor,
                                              PluginConfigLoadFailure onLoadFailure) {
  return std::make_unique<pluginConfig>(std::move(persistor), std::move(onLoadFailure));
}

}  // namespace vexa::sdk::plugin
