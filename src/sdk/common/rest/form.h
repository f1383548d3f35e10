// application/x-www-form-urlencoded values, for query strings and form bodies.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/url.h"
#include "platform/result.h"

namespace vexa::sdk::common::rest {

// Name -> values in the order added; names are written in byte order. Escaping and writing
// are those of every request (platform/http/url.h).
using Values = platform::http::QueryValues;
using platform::http::QueryEscape;
using platform::http::QueryUnescape;

// "a=1&b=2&a=3" -> {a: [1, 3], b: [2]}; a bad escape fails rather than dropping the pair, and
// so does a ";" (once a separator, now refused).
[[nodiscard]] Result<Values> ParseQuery(std::string_view rawQuery);

// The address with the values added to its query, the whole query written again in encoded
// form. Fails when the address does not parse.
[[nodiscard]] Result<std::string> AddQuery(const std::string& rawUrl, const Values& add);

}  // namespace vexa::sdk::common::rest
