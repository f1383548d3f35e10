/*
 * Decides which proxy, if any, a URL goes through. The settings come from the environment
 * variables, or from the system when these name no proxy; the text of the Windows settings is
 * translated into the same fields. A lookup splits the URL into scheme, host and port, picks the
 * proxy of that scheme, then drops it for loopback hosts, if that is switched on, and for hosts
 * that the exclusion list matches.
 */
#include "platform/http/proxy.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/os/env.h"
#include "platform/text/text.h"

namespace vexa::platform::http {
namespace {

bool cidrMatches(std::string_view entry, std::string_view host);

// The value of the first of the two variables that is set and not empty, and its name.
std::string firstSet(const char* lowerName, const char* upperName, std::string* source = nullptr) {
  std::string value = os::Getenv(lowerName);
  const char* name = lowerName;
  // A variable that is set but empty counts as unset, so the upper-case name still gets its turn.
  if (value.empty()) {
    value = os::Getenv(upperName);
    name = upperName;
  }
  if (source != nullptr) *source = value.empty() ? std::string() : std::string(name);
  return value;
}

constexpr char kWindowsSettings[] = "the Windows Internet settings";

// "*" in `pattern` matches any run of characters, everything else itself.
bool globMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The prefix alone is not enough: "127.example.com" starts with "127." but is no IPv4 address, so
// the range check turns it down.
bool isLoopback(std::string_view host) {
  return host == "localhost" || host.ends_with(".localhost") || host == "::1" ||
         (host.starts_with("127.") && cidrMatches("127.0.0.0/8", host));
}

struct UrlParts {
  std::string scheme;
  std::string host;  // lower case, IPv6 without brackets
  int port = -1;
};

std::optional<UrlParts> parseUrl(std::string_view url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  UrlParts parts;
  parts.scheme = text::ToLower(url.substr(0, schemeEnd));
  std::string_view authority = url.substr(schemeEnd + 3);
  // Cut before the search for '@', so that an '@' in the path or query is not taken for the end of
  // the user name and password.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view portText;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parts.host = text::ToLower(authority.substr(1, close - 1));
    if (close + 1 < authority.size() && authority[close + 1] == ':') portText = authority.substr(close + 2);
  } else {
    // Without a colon the position is npos, and substr then takes the whole authority as the host.
    const auto colon = authority.rfind(':');
    parts.host = text::ToLower(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
  }
  if (!portText.empty()) {
    int port = 0;
    for (const char c : portText) {
      if (c < '0' || c > '9' || port > 65535) return std::nullopt;
      port = port * 10 + (c - '0');
    }
    parts.port = port;
  }
  if (parts.port < 0) parts.port = parts.scheme == "https" ? 443 : 80;
  return parts;
}

std::optional<std::uint32_t> parseIPv4(std::string_view text) {
  std::uint32_t value = 0;
  int parts = 0;
  while (parts < 4) {
    std::size_t digits = 0;
    std::uint32_t part = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 3) {
      part = part * 10 + static_cast<std::uint32_t>(text[digits] - '0');
      ++digits;
    }
    if (digits == 0 || part > 255) return std::nullopt;
    value = (value << 8) | part;
    text.remove_prefix(digits);
    ++parts;
    if (parts < 4) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  if (!text.empty()) return std::nullopt;
  return value;
}

// The entry must contain a slash, which both callers make sure of. Names and IPv6 addresses do not
// parse as IPv4 and so never match.
bool cidrMatches(std::string_view entry, std::string_view host) {
  const auto slash = entry.find('/');
  const auto network = parseIPv4(entry.substr(0, slash));
  const auto address = parseIPv4(host);
  if (!network || !address) return false;
  int bits = 0;
  const std::string_view bitsText = entry.substr(slash + 1);
  if (bitsText.empty() || bitsText.size() > 2) return false;
  for (const char c : bitsText) {
    if (c < '0' || c > '9') return false;
    bits = bits * 10 + (c - '0');
  }
  if (bits > 32) return false;
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (*network & mask) == (*address & mask);
}

// Expects entry and host in lower case, as the comparisons are exact. The entry is a copy because
// its brackets, port and leading star are stripped on the way.
bool entryMatches(std::string entry, std::string_view host, int port) {
  if (entry == "*") return true;
  // A name without a dot is a host of the local network.
  if (entry == "<local>") return host.find_first_of(".:") == std::string_view::npos;
  if (entry.find('/') != std::string::npos) return cidrMatches(entry, host);
  int entryPort = -1;
  if (entry.starts_with('[')) {
    const auto close = entry.find(']');
    if (close == std::string::npos) return false;
    if (close + 1 < entry.size() && entry[close + 1] == ':') entryPort = std::atoi(entry.c_str() + close + 2);
    entry = entry.substr(1, close - 1);
  } else if (const auto colon = entry.find(':');
             colon != std::string::npos && entry.find(':', colon + 1) == std::string::npos) {
    entryPort = std::atoi(entry.c_str() + colon + 1);
    entry.resize(colon);
  }
  if (entryPort >= 0 && entryPort != port) return false;
  // "*.example.com" becomes ".example.com", which the branch for a leading dot then matches
  // against example.com itself as well as its subdomains.
  if (entry.starts_with("*.")) entry.erase(0, 1);
  if (entry.find('*') != std::string::npos) return globMatches(entry, host);
  if (entry.starts_with('.')) {
    return host == std::string_view(entry).substr(1) || host.ends_with(entry);
  }
  return host == entry ||
         (host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.');
}

}  // namespace

ProxySettings ProxySettings::FromEnvironment() {
  ProxySettings settings;
  settings.httpsProxy = firstSet("https_proxy", "HTTPS_PROXY", &settings.httpsSource);
  settings.httpProxy = firstSet("http_proxy", "HTTP_PROXY", &settings.httpSource);
  settings.noProxy = firstSet("no_proxy", "NO_PROXY");
  // One variable is enough to keep the system's settings out: with only http_proxy set, https URLs
  // go direct.
  if (settings.httpsProxy.empty() && settings.httpProxy.empty()) {
    if (auto system = SystemProxySettings()) {
      if (settings.noProxy.empty()) return *system;
      system->noProxy = settings.noProxy;  // NO_PROXY still excludes hosts
      return *system;
    }
  }
  return settings;
}

std::string ProxySettings::ProxyFor(std::string_view url) const {
  const auto parts = parseUrl(url);
  if (!parts) return {};
  // The last branch makes this a temporary string, which the reference keeps alive until the
  // method returns.
  const std::string& proxy = parts->scheme == "https"  ? httpsProxy
                             : parts->scheme == "http" ? httpProxy
                                                       : std::string();
  if (proxy.empty()) return {};
  if (bypassLoopback && isLoopback(parts->host)) return {};
  if (NoProxyMatches(noProxy, parts->host, parts->port)) return {};
  return proxy;
}

std::string ProxySettings::SourceFor(std::string_view url) const {
  if (ProxyFor(url).empty()) return {};
  // A proxy was found, so the URL parsed and its scheme is http or https; the result needs no
  // check of its own.
  return parseUrl(url)->scheme == "https" ? httpsSource : httpSource;
}

// Reads lists such as "http=a:80;https=b:443". The first address for a scheme wins, and schemes
// other than these two are dropped.
ProxySettings ProxySettingsFromWindows(std::string_view proxy, std::string_view bypass) {
  ProxySettings settings;
  std::string everyScheme;
  const auto words = [](std::string_view list, std::string_view separators) {
    std::vector<std::string_view> found;
    std::size_t start = 0;
    while (start <= list.size()) {
      const auto end = list.find_first_of(separators, start);
      const std::string_view word =
          text::TrimSpace(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (!word.empty()) found.push_back(word);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    return found;
  };
  for (const std::string_view entry : words(proxy, "; \t")) {
    const auto equals = entry.find('=');
    if (equals == std::string_view::npos) {
      if (everyScheme.empty()) everyScheme = std::string(entry);
      continue;
    }
    const std::string scheme = text::ToLower(entry.substr(0, equals));
    const std::string_view address = entry.substr(equals + 1);
    if (address.empty()) continue;
    if (scheme == "https" && settings.httpsProxy.empty()) settings.httpsProxy = std::string(address);
    if (scheme == "http" && settings.httpProxy.empty()) settings.httpProxy = std::string(address);
  }
  // An address without a scheme serves only when neither scheme has its own: "p:8080;http=q:80"
  // gives q:80 for http and no proxy for https.
  if (settings.httpsProxy.empty() && settings.httpProxy.empty() && !everyScheme.empty()) {
    settings.httpsProxy = everyScheme;
    settings.httpProxy = everyScheme;
  }
  if (!settings.httpsProxy.empty()) settings.httpsSource = kWindowsSettings;
  if (!settings.httpProxy.empty()) settings.httpSource = kWindowsSettings;
  // Loopback hosts are left out from the start here; only the entry "<-loopback>" sends them
  // through the proxy.
  settings.bypassLoopback = true;
  std::vector<std::string> hosts;
  for (std::string_view entry : words(bypass, "; \t,")) {
    if (entry == "<-loopback>") {
      settings.bypassLoopback = false;
      continue;
    }
    // Entries may name a scheme, which does not narrow them here.
    if (const auto scheme = entry.find("://"); scheme != std::string_view::npos) entry.remove_prefix(scheme + 3);
    hosts.emplace_back(entry);
  }
  // Joined with commas, one of the separators at which NoProxyMatches splits the list again.
  settings.noProxy = text::Join(hosts, ",");
  return settings;
}

// Entries end at a comma, space or tab, and empty ones between two separators are skipped. An
// empty list matches nothing.
bool NoProxyMatches(std::string_view noProxy, std::string_view host, int port) {
  const std::string wanted = text::ToLower(host);
  std::size_t start = 0;
  while (start < noProxy.size()) {
    const auto end = noProxy.find_first_of(", \t", start);
    const std::string_view entry =
        noProxy.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!entry.empty() && entryMatches(text::ToLower(entry), wanted, port)) return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

std::string DisplayProxy(std::string_view proxyUrl) {
  std::string url(proxyUrl);
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) {
    url = "http://" + url;
    // The position of "://" in the prefix just added.
    schemeEnd = 4;
  }
  const auto authorityEnd = url.find_first_of("/?#", schemeEnd + 3);
  const auto at = url.rfind('@', authorityEnd == std::string::npos ? url.size() : authorityEnd);
  if (at != std::string::npos && at > schemeEnd) url.erase(schemeEnd + 3, at - schemeEnd - 2);
  return url;
}

}  // namespace vexa::platform::http
