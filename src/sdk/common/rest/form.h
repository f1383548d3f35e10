// application/x-www-form-urlencoded values, for query strings and form bodies.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vexa::sdk::common::rest {

// Name -> values in the order added; names are written in byte order.
using Values = std::map<std::string, std::vector<std::string>>;

// Letters, digits and "-_.~" stay, a blank becomes "+", every other byte %XX.
std::string QueryEscape(std::string_view text);
// The reverse; fails on a bad "%" escape.
[[nodiscard]] Result<std::string> QueryUnescape(std::string_view text);

// "a=1&a=3&b=2": names in byte order, each name's values in order.
std::string EncodeValues(const Values& values);
// "a=1&b=2&a=3" -> {a: [1, 3], b: [2]}; a bad escape fails rather than dropping the pair.
[[nodiscard]] Result<Values> ParseQuery(std::string_view rawQuery);

// The address with the values added to its query, the whole query written again in encoded
// form. Fails when the address does not parse.
[[nodiscard]] Result<std::string> AddQuery(const std::string& rawUrl, const Values& add);

}  // namespace vexa::sdk::common::rest
