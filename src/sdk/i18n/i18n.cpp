/*
 * Translates message identifiers through catalogues kept in one store, keyed by locale and guarded
 * by a mutex. T passes each call to the function held by current(), which is English until SetT
 * replaces it. Tfunc chooses a function by matching locale texts against the stored file names,
 * and loads the matched catalogue before it returns. Translate functions hold no messages
 * themselves: they look them up in the store at each call, so loading has to come first, and
 * English does this itself at its first use. A message that is not found comes back as its
 * identifier.
 */
#include "sdk/i18n/i18n.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/text/text.h"
#include "sdk/resources/resources.h"

namespace vexa::sdk::i18n {
namespace {

constexpr const char* kDefaultLocale = "en-us";
// Compared with the source text as written, before any normalising, as a short cut to English in
// Tfunc.
constexpr const char* kDefaultSource = "en_US";
constexpr const char* kResourceSuffix = ".all.json";

using Catalogue = std::map<std::string, std::string>;

struct Catalogues {
  std::mutex mutex;
  std::map<std::string, Catalogue> byLocale;  // locale identifier -> message id -> template
};

// A function-local static is built at the first call, with thread-safe initialisation, so the
// store is ready whichever caller comes first.
Catalogues& catalogues() {
  static Catalogues store;
  return store;
}

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The locale of a catalogue file: the first "."-separated piece of its base name, normalised.
std::string localeOfFile(const std::string& path) {
  const std::string base = baseName(path);
  // "i18n/resources/de_DE.all.json" is cut to "de_DE" and becomes "de-de". A base name without a
  // dot is used whole.
  return normalizeLocale(base.substr(0, base.find('.')));
}

// Languages with CLDR plural rules; a locale text naming another language is not a candidate.
bool hasPluralRules(const std::string& language) {
  static const std::set<std::string> languages = {
      "af",  "ak",  "am",  "an",  "ar",  "ars", "as",  "asa", "ast", "az",  "bal", "be",  "bem", "bez", "bg",  "bho",
      "bm",  "bn",  "bo",  "br",  "brx", "bs",  "ca",  "ce",  "ceb", "cgg", "chr", "ckb", "cs",  "cy",  "da",  "de",
      "doi", "dsb", "dv",  "dz",  "ee",  "el",  "en",  "eo",  "es",  "et",  "eu",  "fa",  "ff",  "fi",  "fil", "fo",
      "fr",  "fur", "fy",  "ga",  "gd",  "gl",  "gsw", "gu",  "guw", "gv",  "ha",  "haw", "he",  "hi",  "hnj", "hr",
      "hsb", "hu",  "hy",  "ia",  "id",  "ig",  "ii",  "in",  "io",  "is",  "it",  "iu",  "iw",  "ja",  "jbo", "jgo",
      "ji",  "jmc", "jv",  "jw",  "ka",  "kab", "kaj", "kcg", "kde", "kea", "kk",  "kkj", "kl",  "km",  "kn",  "ko",
      "ks",  "ksb", "ksh", "ku",  "kw",  "ky",  "lag", "lb",  "lg",  "lij", "lkt", "ln",  "lo",  "lt",  "lv",  "mas",
      "mg",  "mgo", "mk",  "ml",  "mn",  "mo",  "mr",  "ms",  "mt",  "my",  "nah", "naq", "nb",  "nd",  "ne",  "nl",
      "nn",  "nnh", "no",  "nqo", "nr",  "nso", "ny",  "nyn", "om",  "or",  "os",  "osa", "pa",  "pap", "pcm", "pl",
      "prg", "ps",  "pt",  "rm",  "ro",  "rof", "ru",  "rwk", "sah", "saq", "sat", "sc",  "scn", "sd",  "sdh", "se",
      "seh", "ses", "sg",  "sh",  "shi", "si",  "sk",  "sl",  "sma", "smi", "smj", "smn", "sms", "sn",  "so",  "sq",
      "sr",  "ss",  "ssy", "st",  "su",  "sv",  "sw",  "syr", "ta",  "te",  "teo", "th",  "ti",  "tig", "tk",  "tl",
      "tn",  "to",  "tpi", "tr",  "ts",  "tzm", "ug",  "uk",  "und", "ur",  "uz",  "ve",  "vi",  "vo",  "vun", "wa",
      "wae", "wo",  "xh",  "xog", "yi",  "yo",  "yue", "zh",  "zu"};
  return languages.count(language) > 0;
}

// The language tags of one locale text, normalised, in order, without repeats.
std::vector<std::string> parseTags(const std::string& source) {
  std::vector<std::string> tags;
  size_t start = 0;
  // The bound admits start equal to the size, as after a trailing separator; the last piece is
  // then empty and is dropped.
  while (start <= source.size()) {
    // Splitting at the dot separates a character set from its locale. "de_AT.UTF-8" gives "de-at"
    // and "utf-8", and the second is dropped because "utf" is not a listed language.
    const size_t stop = source.find_first_of(",.;", start);
    const std::string piece(platform::text::TrimSpace(
        std::string_view(source).substr(start, stop == std::string::npos ? std::string::npos : stop - start)));
    if (!piece.empty()) {
      const std::string tag = normalizeLocale(piece);
      if (hasPluralRules(tag.substr(0, tag.find('-'))) && std::find(tags.begin(), tags.end(), tag) == tags.end()) {
        tags.push_back(tag);
      }
    }
    if (stop == std::string::npos) break;
    start = stop + 1;
  }
  return tags;
}

// Region tags that name a script.
std::string scriptAlias(const std::string& tag) {
  // Without this, "zh-tw" would shorten to plain "zh" and could match a catalogue of the other
  // script. Only these exact tags are mapped; "zh-hant-tw" already names its script.
  if (tag == "zh-cn" || tag == "zh-sg") return "zh-hans";
  if (tag == "zh-tw" || tag == "zh-hk") return "zh-hant";
  return tag;
}

}  // namespace

Result<void> loadAsset(const std::string& name) {
  auto bytes = Asset(name);
  if (!bytes) return Fail("Could not load asset '" + name + "': " + bytes.error().Text());
  // Messages are gathered here first and merged only after the whole file has parsed, so a failed
  // load leaves the store as it was and the lock is not held while parsing.
  Catalogue catalogue;
  try {
    const auto json = nlohmann::json::parse(*bytes);
    // Thrown so that a wrong shape ends in the same catch, and gets the same message prefix, as a
    // syntax error.
    if (!json.is_array()) throw std::runtime_error("the catalogue is not a list of messages");
    for (const auto& entry : json) {
      if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) {
        throw std::runtime_error("a message has no text identifier");
      }
      const auto translation = entry.find("translation");
      // A translation that is missing or not a text is stored empty, and translate then answers
      // with the identifier.
      catalogue[entry["id"].get<std::string>()] =
          translation != entry.end() && translation->is_string() ? translation->get<std::string>() : std::string();
    }
  } catch (const std::exception& e) {
    return Fail("Could not load translations '" + name + "': " + e.what());
  }
  auto& store = catalogues();
  std::lock_guard lock(store.mutex);
  auto& target = store.byLocale[localeOfFile(name)];
  // Merges into what the locale already holds: a repeated identifier takes the newer text, the
  // others stay.
  for (auto& [id, text] : catalogue) target[id] = std::move(text);
  return {};
}

namespace {

// {{.Name}} placeholders filled from the data; a name the data lacks stays as written.
std::string fill(const std::string& text, const TemplateData& data) {
  // With Name set to "Ann", "Hi {{.Name}}!" is copied up to the braces, gets "Ann", and ends with
  // the tail "!". The search moves on through the template alone, so braces inside a filled-in
  // value are not expanded.
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find("{{", pos);
    // An opening without a closing pair ends the loop, and the rest is copied as it stands.
    if (open == std::string::npos) break;
    const size_t close = text.find("}}", open + 2);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    const std::string inner(platform::text::TrimSpace(std::string_view(text).substr(open + 2, close - open - 2)));
    // The length test comes first, so empty braces are not indexed and a lone dot is not looked up
    // as an empty name.
    const auto it = inner.size() > 1 && inner[0] == '.' ? data.find(inner.substr(1)) : data.end();
    if (it != data.end()) {
      out += it->second;
    } else {
      out.append(text, open, close + 2 - open);
    }
    pos = close + 2;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::string translate(const std::string& locale, const std::string& id, std::optional<int64_t> count,
                      const TemplateData& data) {
  std::string templateText;
  {
    auto& store = catalogues();
    std::lock_guard lock(store.mutex);
    const auto catalogue = store.byLocale.find(locale);
    if (catalogue == store.byLocale.end()) return id;
    const auto message = catalogue->second.find(id);
    if (message == catalogue->second.end()) return id;
    // Copied under the lock, so that filling can run after its release without holding up other
    // threads.
    templateText = message->second;
  }
  // Every catalogue holds one form per message, used for every count.
  std::string filled;
  if (count) {
    TemplateData withCount = data;
    // Set on a copy of the data, where it overrides an entry the caller may have named Count.
    withCount["Count"] = std::to_string(*count);
    filled = fill(templateText, withCount);
  } else {
    filled = fill(templateText, data);
  }
  return filled.empty() ? id : filled;
}

TranslateFunc translatorFor(const std::string& locale) {
  // The locale is captured by value because the function outlives this call.
  return [locale](const std::string& id, std::optional<int64_t> count, const TemplateData& data) {
    return translate(locale, id, count, data);
  };
}

// English. At its first use the messages come from the table the build made of the English
// catalogue: nothing is decompressed or parsed, so a run that shows a message or two costs hardly
// more than one that shows none.
TranslateFunc englishTranslator() {
  return [](const std::string& id, std::optional<int64_t> count, const TemplateData& data) {
    static std::once_flag loaded;
    // The flag is shared by every function made here, so the table is copied once per process, and
    // threads arriving meanwhile wait for it. The lock taken inside ends with the inner function;
    // translate then locks the same mutex, which must not be held twice by one thread.
    std::call_once(loaded, [] {
      auto& store = catalogues();
      std::lock_guard lock(store.mutex);
      auto& target = store.byLocale[kDefaultLocale];
      for (const auto& message : resources::EnglishMessages()) {
        target[std::string(message.id)] = std::string(message.translation);
      }
    });
    return translate(kDefaultLocale, id, count, data);
  };
}

TranslateFunc& current() {
  static TranslateFunc translateFunc = englishTranslator();
  return translateFunc;
}

}  // namespace

std::string T(const std::string& id) {
  return current()(id, std::nullopt, {});
}
std::string T(const std::string& id, const TemplateData& data) {
  return current()(id, std::nullopt, data);
}
std::string T(const std::string& id, int64_t count, const TemplateData& data) {
  return current()(id, count, data);
}

void SetT(TranslateFunc translate) {
  // Nothing guards this assignment against a T running on another thread, so it has to happen
  // before such threads start.
  current() = std::move(translate);
}

std::string normalizeLocale(const std::string& text) {
  std::string out = text;
  std::replace(out.begin(), out.end(), '_', '-');
  return platform::text::ToLower(out);
}

std::map<std::string, std::string> supportedLocales() {
  std::map<std::string, std::string> locales;
  for (const auto& name : AssetNames()) {
    std::string base = baseName(name);
    const std::string suffix = kResourceSuffix;
    // The name must be longer than the suffix, so that something remains as the locale. A name
    // without the suffix is used whole.
    if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
      base.erase(base.size() - suffix.size());
    }
    // Should two files normalise to the same locale, the one listed later is kept.
    locales[normalizeLocale(base)] = name;
  }
  return locales;
}

Result<TranslateFunc> Tfunc(const std::vector<std::string>& sources) {
  // The search goes by source, then by tag within the source, then by prefix, so an earlier source
  // wins even with a looser match than a later one offers.
  const auto locales = supportedLocales();
  for (const auto& source : sources) {
    if (source.empty()) continue;
    if (source == kDefaultSource) return englishTranslator();
    for (const auto& parsed : parseTags(source)) {
      const std::string tag = scriptAlias(parsed);
      // The tag's prefixes at "-" boundaries, longest first (zh-hans-cn, zh-hans, zh).
      std::vector<std::string> candidates;
      // Each dash ends one shorter prefix: "zh-hant-tw" gives "zh" and "zh-hant", and the full tag
      // is added after the loop.
      for (size_t dash = tag.find('-'); dash != std::string::npos; dash = tag.find('-', dash + 1)) {
        candidates.push_back(tag.substr(0, dash));
      }
      candidates.push_back(tag);
      // As prefixes of one text, they sort from shortest to longest, so the reverse walk tries the
      // longest first.
      std::sort(candidates.begin(), candidates.end());
      for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate) {
        for (const auto& [locale, file] : locales) {
          // The candidate must begin the locale. For "de-at" and a catalogue "de-de", the full tag
          // fails and "de" then matches. Among several matches the first in map order is taken.
          if (locale.rfind(*candidate, 0) != 0) continue;
          // English comes from the built-in table, so its catalogue file is not loaded.
          if (locale == kDefaultLocale) return englishTranslator();
          // A matched catalogue that fails to load ends the search with its error; no shorter
          // prefix or later source is tried.
          if (auto loaded = loadAsset(file); !loaded) return std::unexpected(loaded.error());
          return translatorFor(locale);
        }
      }
    }
  }
  return englishTranslator();
}

Result<std::string> Asset(const std::string& name) {
  return resources::Asset(name);
}
std::vector<std::string> AssetNames() {
  return resources::AssetNames();
}

}  // namespace vexa::sdk::i18n
