#include "sdk/i18n/i18n.h"

#include <utility>

namespace vexa::sdk::i18n {
namespace {

std::string identity(const std::string& id, std::optional<int64_t>, const TemplateData&) { return id; }

TranslateFunc& current() {
  static TranslateFunc translate = identity;
  return translate;
}

}  // namespace

std::string T(const std::string& id) { return current()(id, std::nullopt, {}); }
std::string T(const std::string& id, const TemplateData& data) { return current()(id, std::nullopt, data); }
std::string T(const std::string& id, int64_t count, const TemplateData& data) {
  return current()(id, count, data);
}

void SetT(TranslateFunc translate) { current() = std::move(translate); }

}  // namespace vexa::sdk::i18n
