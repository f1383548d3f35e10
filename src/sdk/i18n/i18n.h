// The process-wide translate function T for the frame's fixed words, and the message catalogues
// it reads: ten JSON files stored gzip-compressed in the executable, one per language.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace vexa::sdk::i18n {

// Named values for {{.Name}} placeholders.
using TemplateData = std::map<std::string, std::string>;

// A translate function: message identifier, optional count, data.
using TranslateFunc =
    std::function<std::string(const std::string& id, std::optional<int64_t> count, const TemplateData& data)>;

// The current translate function. A message the catalogue does not hold comes back unchanged;
// a count is also available to the template as {{.Count}}. Until SetT is called, T speaks
// English (its messages are taken from the table built with the program at the first call).
std::string T(const std::string& id);
std::string T(const std::string& id, const TemplateData& data);
std::string T(const std::string& id, int64_t count, const TemplateData& data = {});

// Replaces the current translate function (start-up only).
void SetT(TranslateFunc translate);

// The translate function for the first source locale text that matches a catalogue ("de_DE",
// "fr-CA", "de_AT.UTF-8", "ja-JP,en"); English when none matches. Loads only that catalogue; a
// catalogue that cannot be read or parsed is the error of loadAsset.
Result<TranslateFunc> Tfunc(const std::vector<std::string>& sources);

// Locale identifier -> stored catalogue file name ("de-de" -> "i18n/resources/de_DE.all.json").
std::map<std::string, std::string> supportedLocales();

// "_" replaced by "-", then lower-cased: "zh_Hant" -> "zh-hant".
std::string normalizeLocale(const std::string& text);

// Reads the stored catalogue and adds its messages under the file's locale. A file that cannot be
// read or parsed is an error: "Could not load asset ..." / "Could not load translations ...".
[[nodiscard]] Result<void> loadAsset(const std::string& name);

// The stored files (see sdk/resources).
Result<std::string> Asset(const std::string& name);
std::vector<std::string> AssetNames();

}  // namespace vexa::sdk::i18n
