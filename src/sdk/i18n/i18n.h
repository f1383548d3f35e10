// The process-wide translate function T for the frame's fixed words.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vexa::sdk::i18n {

// Named values for {{.Name}} placeholders.
using TemplateData = std::map<std::string, std::string>;

// A translate function: message identifier, optional count, data.
using TranslateFunc =
    std::function<std::string(const std::string& id, std::optional<int64_t> count, const TemplateData& data)>;

std::string T(const std::string& id);
std::string T(const std::string& id, const TemplateData& data);
std::string T(const std::string& id, int64_t count, const TemplateData& data = {});

// Replaces the current translate function (start-up only).
void SetT(TranslateFunc translate);

}  // namespace vexa::sdk::i18n
