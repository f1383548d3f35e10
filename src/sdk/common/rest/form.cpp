#include "sdk/common/rest/form.h"

#include "platform/text/text.h"

namespace vexa::sdk::common::rest {
namespace {

using platform::text::IsAsciiDigit;
using platform::text::IsUrlUnreserved;

// Addresses in messages leave out user information, which may hold a password.
std::string withoutUserInfo(const std::string& text) {
  const auto start = text.find("://");
  if (start == std::string::npos) return text;
  const auto end = text.find_first_of("/?#", start + 3);
  const auto at = text.substr(0, end).rfind('@');
  if (at == std::string::npos || at < start) return text;
  return text.substr(0, start + 3) + text.substr(at + 1);
}

// The checks an address must pass before its query is written again: no control characters, a
// scheme that is not empty, and a host of allowed characters.
Result<void> checkAddress(std::string_view text) {
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and be refused
    // as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return Fail("invalid control character in URL");
  }
  if (text.starts_with(':')) return Fail("missing protocol scheme");
  const auto scheme = text.find("://");
  // An address without "://" has no host to check and passes.
  if (scheme == std::string_view::npos) return {};
  std::string_view authority = text.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // The colons inside a bracketed host would be taken for the start of a port below.
  if (authority.starts_with('[')) return {};
  // "h:80" leaves "h" to be checked as the host, "h:8a" fails, and an empty port as in "h:"
  // passes.
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    for (const char c : authority.substr(colon + 1)) {
      if (!IsAsciiDigit(c)) return Fail("invalid port \"" + std::string(authority.substr(colon)) + "\" after host");
    }
    authority = authority.substr(0, colon);
  }
  for (const char c : authority) {
    const bool allowed = IsUrlUnreserved(c) || c == '%' || static_cast<unsigned char>(c) >= 0x80 ||
                         std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
    if (!allowed) return Fail("invalid character \"" + std::string(1, c) + "\" in host name");
  }
  return {};
}

}  // namespace

Result<Values> ParseQuery(std::string_view rawQuery) {
  if (rawQuery.find(';') != std::string_view::npos) return Fail("invalid semicolon separator in query");
  return platform::http::ParseQuery(rawQuery);
}

Result<std::string> AddQuery(const std::string& rawUrl, const Values& add) {
  auto fail = [&rawUrl](const Error& cause) {
    return Fail("parse \"" + withoutUserInfo(rawUrl) + "\": " + cause.Text());
  };
  if (auto ok = checkAddress(rawUrl); !ok) return fail(ok.error());
  std::string rest = rawUrl;
  std::string fragment;
  if (const auto hash = rest.find('#'); hash != std::string::npos) {
    fragment = rest.substr(hash);
    rest.erase(hash);
  }
  std::string rawQuery;
  if (const auto question = rest.find('?'); question != std::string::npos) {
    rawQuery = rest.substr(question + 1);
    rest.erase(question);
  }
  auto query = ParseQuery(rawQuery);
  if (!query) return fail(query.error());
  for (const auto& [name, list] : add) {
    auto& target = (*query)[name];
    target.insert(target.end(), list.begin(), list.end());
  }
  const std::string encoded = platform::http::EncodeQuery(*query);
  return rest + (encoded.empty() ? "" : "?" + encoded) + fragment;
}

}  // namespace vexa::sdk::common::rest
