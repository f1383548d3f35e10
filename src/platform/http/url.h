// Absolute URLs as requests need them: parsed with the path held decoded, and
// written back with the RFC 3986 path encoding.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vexa::platform::http {

// Query parameters: name -> values in the order added. std::map keeps names in byte order,
// which is the order they are written in.
using QueryValues = std::map<std::string, std::vector<std::string>>;

struct Url {
  std::string Scheme;  // lower case; empty for a relative reference
  std::string User;    // user information before "@", as written
  bool HasAuthority = false;
  std::string Host;      // host and optional ":port"
  std::string Path;      // decoded: "%20" is held as a blank
  std::string RawQuery;  // after "?", still encoded
  std::string Fragment;  // after "#", as written

  // scheme://user@host + encoded path + ?query + #fragment
  std::string String() const;
};

// Parses a URL reference. The error text says what is wrong, e.g.
// parse "http://a b": invalid character " " in host name
[[nodiscard]] Result<Url> ParseUrl(std::string_view text);

// RFC 3986 path encoding: unreserved characters, sub-delimiters, ":", "@" and "/" stay, every
// other byte becomes %XX.
std::string EscapePath(std::string_view path);

// application/x-www-form-urlencoded: letters, digits and "-_.~" stay, a blank becomes "+",
// every other byte %XX.
std::string QueryEscape(std::string_view text);
// The reverse; fails on a bad "%" escape.
[[nodiscard]] Result<std::string> QueryUnescape(std::string_view text);

// "a=1&b=2&a=3" -> {a: [1, 3], b: [2]}.
[[nodiscard]] Result<QueryValues> ParseQuery(std::string_view rawQuery);
// Names in byte order, each name's values in order: "a=1&a=3&b=2".
std::string EncodeQuery(const QueryValues& values);

}  // namespace vexa::platform::http
