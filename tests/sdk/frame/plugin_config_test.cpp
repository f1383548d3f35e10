// The plugin's own configuration: typed getters with their conversions, the file it keeps in the
// plugin directory, and what happens when that file cannot be read or written.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame_fixtures.h"
#include "sdk/cirrane/models/persistor.h"
#include "sdk/plugin/plugin_config.h"
#include "support/temp_dir.h"

namespace vexa::sdk::plugin {
namespace {

using nlohmann::json;
using vexa::testing::TempDir;

// Builds a configuration over a real file. Load errors go to loadErrors if it is given and are
// dropped otherwise. The callback keeps the bare pointer, so the vector must outlive the
// configuration.
std::unique_ptr<PluginConfig> configOver(const std::string& file, std::vector<Error>* loadErrors = nullptr) {
  return NewPluginConfig(cirrane::models::NewDiskPersistor(file), [loadErrors](const Error& e) {
    if (loadErrors) loadErrors->push_back(e);
  });
}

// A configuration whose file holds {"v": value}.
std::unique_ptr<PluginConfig> holding(const TempDir& dir, const json& value) {
  // The value goes through JSON text and back, so the getters see what the parser makes of it, not
  // the object passed in. The directory must stay alive while the configuration is in use.
  const std::string file = dir.Write("plugins/p/config.json", json{{"v", value}}.dump());
  return configOver(file);
}

// Neither the directory nor the file exists beforehand. One Get finds nothing, yet leaves both
// behind.
TEST(PluginConfigFile, FirstReadCreatesThePrivateFileHoldingTheEmptyObject) {
  TempDir dir;
  const std::string pluginDir = dir.Path() + "/plugins/vexa";
  auto config = configOver(pluginDir + "/config.json");
  EXPECT_FALSE(config->Get("anything").has_value());
  EXPECT_EQ(vexa::testing::ReadFileText(pluginDir + "/config.json"), "{}");
  // The skip comes after the content check, so that part still runs where permissions cannot be
  // tested.
  if (!vexa::testing::KeepsAccessLists()) GTEST_SKIP() << "this file system does not keep access lists";
  // The owner alone may enter the directory (0700) and read or write the file (0600).
  EXPECT_EQ(vexa::testing::PermissionBits(pluginDir), 0700u);
  EXPECT_EQ(vexa::testing::PermissionBits(pluginDir + "/config.json"), 0600u);
}

TEST(PluginConfigFile, SetAndEraseWriteTheWholeFileSortedAndIndented) {
  TempDir dir;
  const std::string file = dir.Write("config.json", R"({"zeta": 1, "alpha": {"b": [1, 2]}})");
  auto config = configOver(file);
  ASSERT_TRUE(config->Set("mid", "x<y"));
  EXPECT_EQ(vexa::testing::ReadFileText(file),
            "{\n  \"alpha\": {\n    \"b\": [\n      1,\n      2\n    ]\n  },\n  \"mid\": \"x\\u003cy\",\n"
            "  \"zeta\": 1\n}");
  ASSERT_TRUE(config->Erase("alpha"));
  ASSERT_TRUE(config->Erase("zeta"));
  // Each Erase rewrites the file too, so no trace of the removed keys is left.
  EXPECT_EQ(vexa::testing::ReadFileText(file), "{\n  \"mid\": \"x\\u003cy\"\n}");
  // A second configuration over the same file reads what was saved.
  EXPECT_EQ(configOver(file)->GetString("mid").value, "x<y");
}

TEST(PluginConfigFile, AWholeFloatStaysAFloatInTheFile) {
  TempDir dir;
  const std::string file = dir.Write("config.json", "{}");
  auto config = configOver(file);
  // 2.0 must be written with its fraction. Written as 2 it would come back as an integer, and the
  // difference between the two stored kinds would be lost at the next load.
  ASSERT_TRUE(config->Set("ratio", 2.0));
  ASSERT_TRUE(config->Set("count", 2));
  EXPECT_EQ(vexa::testing::ReadFileText(file), "{\n  \"count\": 2,\n  \"ratio\": 2.0\n}");
  auto reread = configOver(file);
  EXPECT_EQ(reread->GetFloat("ratio").value, 2.0);
  EXPECT_EQ(reread->GetInt("count").value, 2);
}

TEST(PluginConfigFile, FailedSaveKeepsTheChangeAndSaysWhy) {
  TempDir dir;
  const std::string file = dir.Path() + "/plugins/vexa/config.json";
  auto config = configOver(file);
  // The load has to happen before the file is replaced. Otherwise the folder would get in the way
  // of the load and the test would not reach the failing save.
  ASSERT_FALSE(config->Exists("k"));  // loads and creates the file
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);  // the file's place is now taken by a folder
  auto saved = config->Set("k", 5);
  ASSERT_FALSE(saved);
  // rfind with position 0 tests for a prefix. The cause that follows depends on the system and is
  // left open.
  EXPECT_EQ(saved.error().Text().rfind("Unable to save plugin config: ", 0), 0u) << saved.error().Text();
  // The failed save does not roll the change back: the new value can be read from memory although
  // it never reached the disk.
  EXPECT_EQ(config->GetInt("k").value, 5);
}

TEST(PluginConfigFile, UndecodableFileIsReportedAndLeftAlone) {
  TempDir dir;
  const std::string file = dir.Write("config.json", "{bad");
  std::vector<Error> errors;
  auto config = configOver(file, &errors);
  // A file that cannot be parsed makes the key look absent, and the reason goes to the error
  // callback.
  EXPECT_FALSE(config->Get("k").has_value());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(vexa::testing::ReadFileText(file), "{bad");
  // A second read must not load, and so report, again.
  config->Get("k");
  EXPECT_EQ(errors.size(), 1u) << "the load runs once";
  // Set has to fail here. Saving would replace the user's damaged but perhaps repairable text with
  // an object holding just "k".
  EXPECT_FALSE(config->Set("k", 1));
  EXPECT_EQ(vexa::testing::ReadFileText(file), "{bad");
}

TEST(PluginConfigGetters, NullAndMissingKeysAreAbsent) {
  TempDir dir;
  // Stores {"v": null}. The key is in the file, but the getters treat it like a missing one.
  auto config = holding(dir, nullptr);
  EXPECT_FALSE(config->Get("v").has_value());
  EXPECT_FALSE(config->Exists("v"));
  EXPECT_EQ(config->GetWithDefault("v", "d"), json("d"));
  auto withDefault = config->GetStringWithDefault("v", "d");
  EXPECT_EQ(withDefault.value, "d");
  // Falling back to the default for an absent key is no error. That separates it from a value of
  // the wrong type, which returns the default together with an error.
  EXPECT_TRUE(withDefault.ok());
  EXPECT_EQ(config->GetIntWithDefault("missing", 7).value, 7);
  EXPECT_TRUE(config->GetIntSlice("missing").value.empty());
}

TEST(PluginConfigGetters, StringConversions) {
  // Numbers become plain decimals without an exponent: 1e21 is written out with its 21 zeros and
  // 1e-7 as 0.0000001. Lists and objects have no string form and give the typed error.
  struct Case {
    json stored;
    std::optional<std::string> want;  // nullopt: the typed error
  } cases[] = {
      {"text", "text"},
      {true, "true"},
      {false, "false"},
      {3, "3"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {json::array({1}), std::nullopt},
      {json::object({{"a", 1}}), std::nullopt},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto got = holding(dir, c.stored)->GetStringWithDefault("v", "dflt");
    if (c.want) {
      EXPECT_TRUE(got.ok()) << c.stored.dump();
      EXPECT_EQ(got.value, *c.want) << c.stored.dump();
    } else {
      ASSERT_FALSE(got.ok()) << c.stored.dump();
      // On a type error the caller still gets its own default, next to the error.
      EXPECT_EQ(got.value, "dflt");
      EXPECT_EQ(got.error->ExpectedType, "string");
    }
  }
}

TEST(PluginConfigGetters, BoolConversions) {
  // Strings are matched by exact spelling, so "True" and "TRUE" pass while "tRUE" and "yes" do
  // not. The numbers 1 and 0 are refused, although the strings "1" and "0" are accepted.
  struct Case {
    json stored;
    std::optional<bool> want;
  } cases[] = {
      {true, true},      {"1", true},       {"t", true},      {"T", true},           {"TRUE", true},
      {"true", true},    {"True", true},    {"0", false},     {"f", false},          {"F", false},
      {"FALSE", false},  {"false", false},  {"False", false}, {"yes", std::nullopt}, {"tRUE", std::nullopt},
      {1, std::nullopt}, {0, std::nullopt},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto got = holding(dir, c.stored)->GetBool("v");
    EXPECT_EQ(got.ok(), c.want.has_value()) << c.stored.dump();
    // GetBool takes no default, so a refused value reads as false. Callers have to look at ok() to
    // tell it from a stored false.
    EXPECT_EQ(got.value, c.want.value_or(false)) << c.stored.dump();
  }
}

TEST(PluginConfigGetters, NumberReadAsBoolNamesBothTypes) {
  TempDir dir;
  auto got = holding(dir, 2.5)->GetBool("v");
  ASSERT_FALSE(got.ok());
  EXPECT_FALSE(got.value);
  // The message gives the key, the type asked for and the type found. A JSON number is called
  // float64.
  EXPECT_EQ(got.error->Error(),
            "plugin config: invalid type of value for key 'v', expected type bool, but got float64");
}

TEST(PluginConfigGetters, ErrorMessagesNameTheStoredType) {
  struct Case {
    json stored;
    std::string type;
  } cases[] = {{"x", "string"},
               {true, "bool"},
               {json::array(), "[]interface {}"},
               {json::object({{"a", 1}}), "map[string]interface {}"}};
  // The empty list is the one case that converts, since it has no element that could fail. The
  // others must fail and name their stored type.
  for (const auto& c : cases) {
    TempDir dir;
    auto got = holding(dir, c.stored)->GetFloatSlice("v");
    ASSERT_EQ(got.ok(), c.stored.is_array()) << c.stored.dump();
    if (!got.ok()) {
      EXPECT_EQ(got.error->Error(),
                "plugin config: invalid type of value for key 'v', expected type []float64, but got " + c.type);
    }
  }
}

TEST(PluginConfigGetters, IntConversions) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Floats are cut towards zero (-2.9 gives -2). Strings may carry a sign and a base prefix, and a
  // leading 0 alone means octal: "017" is 1*8+7 = 15, while "08" fails because 8 is no octal
  // digit. An underscore must stand singly between digits or after the prefix. Values outside the
  // 64-bit range are refused, not clamped: 9223372036854775808 is one above kMax.
  struct Case {
    json stored;
    std::optional<int64_t> want;
  } cases[] = {
      {42, 42},
      {2.9, 2},
      {-2.9, -2},
      {"0x1F", 31},
      {"0X1f", 31},
      {"-0x10", -16},
      {"017", 15},
      {"0o17", 15},
      {"0b101", 5},
      {"+12", 12},
      {"1_000", 1000},
      {"0x_1F", 31},
      {"0", 0},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", std::nullopt},
      {"1__0", std::nullopt},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"08", std::nullopt},
      {"0x", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {true, std::nullopt},
      {1e300, std::nullopt},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // No expected result equals -1, so reading -1 means that the default was returned.
    auto got = holding(dir, c.stored)->GetIntWithDefault("v", -1);
    EXPECT_EQ(got.ok(), c.want.has_value()) << c.stored.dump();
    EXPECT_EQ(got.value, c.want.value_or(-1)) << c.stored.dump();
    if (!got.ok()) {
      EXPECT_EQ(got.error->ExpectedType, "int");
    }
  }
}

TEST(PluginConfigGetters, FloatConversions) {
  // Strings may be decimal, infinite or hexadecimal with a binary exponent: "0x1p-2" is 1 * 2^-2 =
  // 0.25, while "0x10" lacks the exponent and is refused. "1e400" is too large for a double and
  // gives an error, not infinity.
  struct Case {
    json stored;
    std::optional<double> want;
  } cases[] = {
      {1.25, 1.25},
      {3, 3.0},
      {"2.5", 2.5},
      {"-1e3", -1000.0},
      {".5", 0.5},
      {"1_000.5", 1000.5},
      {"0x1p-2", 0.25},
      {"+Inf", INFINITY},
      {"-infinity", -INFINITY},
      {"0x10", std::nullopt},
      {"1e", std::nullopt},
      {"abc", std::nullopt},
      {"1e400", std::nullopt},
      {"--1", std::nullopt},
      {false, std::nullopt},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto got = holding(dir, c.stored)->GetFloat("v");
    EXPECT_EQ(got.ok(), c.want.has_value()) << c.stored.dump();
    EXPECT_EQ(got.value, c.want.value_or(0.0)) << c.stored.dump();
    if (!got.ok()) {
      EXPECT_EQ(got.error->ExpectedType, "float");
    }
  }
  TempDir dir;
  // NaN differs from itself, so it cannot be compared with EXPECT_EQ in the table above.
  EXPECT_TRUE(std::isnan(holding(dir, "NaN")->GetFloat("v").value));
}

TEST(PluginConfigGetters, SlicesConvertEveryElementOrNone) {
  TempDir dir;
  auto config = configOver(dir.Write("c.json", R"({"mixed": [1, "2", true], "ints": [1, "0x2", 3.7],
      "strs": ["a", 1, false], "floats": ["1.5", 2], "notList": "1"})"));
  // 1 and "2" would convert, but true does not. The whole list is then dropped, so that a caller
  // never takes a shortened list for the full one.
  auto mixed = config->GetIntSlice("mixed");
  EXPECT_FALSE(mixed.ok());
  EXPECT_TRUE(mixed.value.empty());
  EXPECT_EQ(mixed.error->ExpectedType, "[]int");
  // Elements follow the rules of the single getter: "0x2" gives 2 and 3.7 is cut to 3.
  EXPECT_EQ(config->GetIntSlice("ints").value, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(config->GetStringSlice("strs").value, (std::vector<std::string>{"a", "1", "false"}));
  EXPECT_EQ(config->GetFloatSlice("floats").value, (std::vector<double>{1.5, 2}));
  // A single string is not wrapped into a list of one element.
  auto notList = config->GetStringSlice("notList");
  EXPECT_FALSE(notList.ok());
  EXPECT_EQ(notList.error->ExpectedType, "[]string");
}

TEST(PluginConfigGetters, Maps) {
  TempDir dir;
  auto config = configOver(dir.Write("c.json", R"({"m": {"a": 1, "b": "x", "c": true}, "deep": {"a": [1]},
      "list": [1]})"));
  // The values are converted as GetString would do it, so 1 and true arrive as text.
  auto m = config->GetStringMapString("m");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m.value, (std::map<std::string, std::string>{{"a", "1"}, {"b", "x"}, {"c", "true"}}));
  // The list under "a" has no string form, and one such value empties the whole result.
  auto deep = config->GetStringMapString("deep");
  EXPECT_FALSE(deep.ok());
  EXPECT_TRUE(deep.value.empty());
  EXPECT_EQ(deep.error->ExpectedType, "map[string]string");
  // GetStringMap hands out the values as stored, so the object refused above is fine here.
  auto asStored = config->GetStringMap("deep");
  ASSERT_TRUE(asStored.ok());
  EXPECT_EQ(asStored.value.at("a"), json::array({1}));
  auto list = config->GetStringMap("list");
  EXPECT_FALSE(list.ok());
  EXPECT_EQ(list.error->ExpectedType, "map[string]interface{}");
}

}  // namespace
}  // namespace vexa::sdk::plugin
