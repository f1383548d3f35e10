// Message translation: locale matching, the catalogues stored in the binary and the placeholder
// rules of T.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "sdk/i18n/i18n.h"
#include "sdk/resources/resources.h"

namespace vexa::sdk::i18n {
namespace {

// Asks a translator built from one locale for FAILED, with no count and no placeholder values. The
// answer shows which catalogue was picked, except that Japanese and traditional Chinese share the
// word 失敗, so those two cannot be told apart here.
std::string failedIn(const std::string& locale) {
  return Tfunc({locale}).value()("FAILED", std::nullopt, {});
}

// The table covers both separators (de_DE, de-DE), an encoding suffix, a region without its own
// catalogue (de_AT, fr-CA), a bare language (pt, it) and comma lists, where an unknown entry is
// passed over: "xx,fr" gives ECHEC. Text that matches nothing, the empty string and "C" end in
// English.
TEST(Tfunc, MatchesLocaleTextsToCatalogues) {
  struct Case {
    std::string locale;
    std::string failed;
  } cases[] = {
      {"de_DE", "FEHLGESCHLAGEN"},
      {"de-DE", "FEHLGESCHLAGEN"},
      {"de_AT.UTF-8", "FEHLGESCHLAGEN"},
      {"fr-CA", "ECHEC"},
      {"pt", "COM FALHA"},
      {"zh_CN", "失败"},
      {"zh-SG", "失败"},
      {"zh_TW", "失敗"},
      {"zh_HK", "失敗"},
      {"zh-Hant-TW", "失敗"},
      {"en_GB", "FAILED"},
      {"xx-YY", "FAILED"},
      {"", "FAILED"},
      {"en_US", "FAILED"},
      {"ja-JP,en", "失敗"},
      {"xx,fr", "ECHEC"},
      {"es_ES", "ERROR"},
      {"it", "NON RIUSCITO"},
      {"ko_KR", "실패"},
      {"C", "FAILED"},
  };
  for (const auto& c : cases) EXPECT_EQ(failedIn(c.locale), c.failed) << c.locale;
}

// Without a script or region either Chinese catalogue is acceptable, so the test rules out the
// other languages' words and leaves the choice open.
TEST(Tfunc, ChineseWithoutScriptPicksOneOfTheChineseCatalogues) {
  const std::string failed = failedIn("zh");
  EXPECT_TRUE(failed == "失败" || failed == "失敗") << failed;
}

TEST(Tfunc, FirstMatchingSourceWinsAndEnglishStopsTheSearch) {
  EXPECT_EQ(Tfunc({"", "xx", "it_IT", "de_DE"}).value()("OK", std::nullopt, {}), "OK");
  // Korean has its own word for OK, so this answer proves that the unknown "xx" was skipped and
  // the second source used.
  EXPECT_EQ(Tfunc({"xx", "ko_KR"}).value()("OK", std::nullopt, {}), "확인");
  // English counts as a match. If it were treated as a mere fallback, the search would go on to
  // ko_KR and return 확인.
  EXPECT_EQ(Tfunc({"en_US", "ko_KR"}).value()("OK", std::nullopt, {}), "OK");
}

TEST(T, PlaceholdersCountsAndUnknownMessages) {
  // SetT replaces the translator that T uses from then on. The calls below therefore depend on the
  // last SetT before them.
  SetT(Tfunc({"en_US"}).value());
  // A bare number fills {{.Count}}.
  EXPECT_EQ(T("Please enter a number between 1 to {{.Count}}.", 5), "Please enter a number between 1 to 5.");
  // An id that the catalogue lacks comes back as it is: the placeholder stays in the text although
  // a value for X was given.
  EXPECT_EQ(T("Not in any catalogue {{.X}}", {{"X", "1"}}), "Not in any catalogue {{.X}}");
  EXPECT_EQ(T("External authentication failed. Error code: {{.ErrorCode}}, message: {{.Message}}",
              {{"ErrorCode", "E1"}, {"Message", "no"}}),
            "External authentication failed. Error code: E1, message: no");
  SetT(Tfunc({"de_DE"}).value());
  EXPECT_EQ(T("FAILED"), "FEHLGESCHLAGEN");
  // A message without a German text falls back to its English id, even while the German translator
  // is installed.
  EXPECT_EQ(T("Could not read from input: "), "Could not read from input: ");
  EXPECT_EQ(T("Please enter a number between 1 to {{.Count}}.", 3), "Geben Sie eine Zahl zwischen 1 und 3 ein.");
  // Puts English back, so that the German translator does not stay installed after this test.
  SetT(Tfunc({"en_US"}).value());
  EXPECT_EQ(T("FAILED"), "FAILED");
}

TEST(Catalogues, EveryStoredCatalogueHoldsTheSameTwentyMessagesAndTheFixedWords) {
  const std::map<std::string, std::pair<std::string, std::string>> fixedWords = {
      {"de_DE", {"OK", "FEHLGESCHLAGEN"}}, {"en_US", {"OK", "FAILED"}},       {"es_ES", {"Correcto", "ERROR"}},
      {"fr_FR", {"OK", "ECHEC"}},          {"it_IT", {"OK", "NON RIUSCITO"}}, {"ja_JP", {"OK", "失敗"}},
      {"ko_KR", {"확인", "실패"}},         {"pt_BR", {"OK", "COM FALHA"}},    {"zh_Hans", {"确定", "失败"}},
      {"zh_Hant", {"確定", "失敗"}}};
  auto names = AssetNames();
  // binary_search below needs sorted names.
  std::sort(names.begin(), names.end());
  // Ten stored names, together with the ten different lookups below that must succeed, leave no
  // room for an extra catalogue.
  ASSERT_EQ(names.size(), 10u);
  std::vector<std::string> englishIds;
  for (const auto& [file, words] : fixedWords) {
    const std::string name = "i18n/resources/" + file + ".all.json";
    ASSERT_TRUE(std::binary_search(names.begin(), names.end(), name)) << name;
    auto bytes = Asset(name);
    ASSERT_TRUE(bytes) << bytes.error().Text();
    const auto messages = nlohmann::json::parse(*bytes);
    ASSERT_EQ(messages.size(), 20u) << file;
    std::vector<std::string> ids;
    std::map<std::string, std::string> byId;
    for (const auto& m : messages) {
      ids.push_back(m["id"].get<std::string>());
      byId[ids.back()] = m["translation"].get<std::string>();
      // In English the id is the message itself, so both fields must be equal.
      if (file == "en_US") {
        EXPECT_EQ(byId[ids.back()], ids.back());
      }
    }
    std::sort(ids.begin(), ids.end());
    // The map is walked in key order, so the reference list comes from de_DE and the later files
    // are compared with it. The lists keep repeated ids, so an id doubled in one file shows up as
    // a difference.
    if (englishIds.empty()) englishIds = ids;
    EXPECT_EQ(ids, englishIds) << file;
    EXPECT_EQ(byId["OK"], words.first) << file;
    EXPECT_EQ(byId["FAILED"], words.second) << file;
  }
}

// English is served from the table the build makes of its catalogue; it must be the stored file,
// message for message and byte for byte (the quotes, the line break and the placeholders included).
TEST(Catalogues, TheBuiltInEnglishTableIsTheStoredEnglishCatalogue) {
  auto bytes = Asset("i18n/resources/en_US.all.json");
  ASSERT_TRUE(bytes) << bytes.error().Text();
  std::vector<std::pair<std::string, std::string>> stored;
  for (const auto& m : nlohmann::json::parse(*bytes)) stored.emplace_back(m["id"], m["translation"]);
  std::vector<std::pair<std::string, std::string>> table;
  // Both lists keep their order, so the comparison also fails when the same messages stand in a
  // different order.
  for (const auto& m : resources::EnglishMessages()) table.emplace_back(m.id, m.translation);
  EXPECT_EQ(table, stored);
}

TEST(Catalogues, SupportedLocalesAndNormalisation) {
  // Keys are normalised locales (lower case, hyphens), while the values keep the spelling of the
  // stored asset name.
  const auto locales = supportedLocales();
  ASSERT_EQ(locales.size(), 10u);
  EXPECT_EQ(locales.at("zh-hant"), "i18n/resources/zh_Hant.all.json");
  EXPECT_EQ(locales.at("pt-br"), "i18n/resources/pt_BR.all.json");
  EXPECT_EQ(normalizeLocale("zh_Hans_CN"), "zh-hans-cn");
}

TEST(Assets, ErrorsAndBackslashNames) {
  // Backslashes are accepted as separators in asset names.
  EXPECT_TRUE(Asset("i18n\\resources\\de_DE.all.json").has_value());
  auto missing = Asset("i18n/resources/xx.all.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Text(), "Asset i18n/resources/xx.all.json not found");
  // Five bytes cannot hold even the ten-byte gzip header, so Gunzip has to return an error.
  const unsigned char notGzip[] = {0x1f, 0x8b, 0x08, 0x00, 0x01};
  EXPECT_FALSE(resources::Gunzip(notGzip, sizeof notGzip).has_value());
}

}  // namespace
}  // namespace vexa::sdk::i18n
