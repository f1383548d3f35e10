// Which proxy a request goes through: the conventional HTTPS_PROXY, HTTP_PROXY and NO_PROXY
// variables (either case), and where the platform has them, the system's proxy settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::platform::http {

struct ProxySettings {
  std::string httpsProxy;  // for https:// URLs
  std::string httpProxy;   // for http:// URLs
  std::string noProxy;     // hosts reached directly: "host,.domain,10.0.0.0/8,host:8080,*"
  // Where each proxy came from, as the trace names it: "https_proxy", "HTTP_PROXY", "the Windows
  // Internet settings".
  std::string httpsSource{};
  std::string httpSource{};
  // Loopback hosts (localhost, 127.0.0.0/8, ::1) are reached directly whatever noProxy says, as
  // Windows does with the proxy of its settings unless the bypass list holds "<-loopback>".
  bool bypassLoopback = false;
  // Said once in the trace: what of the settings was not followed.
  std::string note{};

  // From the environment: https_proxy or HTTPS_PROXY, http_proxy or HTTP_PROXY, no_proxy or
  // NO_PROXY (the lower-case name first, as most tools on the platform read them; an empty
  // value counts as unset). When neither proxy variable is set, the system's settings apply.
  static ProxySettings FromEnvironment();

  // The proxy URL for `url`, or "" when the request goes directly.
  std::string ProxyFor(std::string_view url) const;
  // Where the proxy for `url` came from; "" when the request goes directly.
  std::string SourceFor(std::string_view url) const;
};

// The proxy settings of the Windows Internet settings, in their own notation: `proxy` is one
// "host:port" for every scheme or a list of "scheme=host:port" separated by ";" or blanks (only
// http and https are taken), and `bypass` a list of hosts separated by ";" in which "<local>"
// stands for every host name without a dot, "<-loopback>" sends loopback hosts through the proxy
// too, and "*" is a wildcard.
ProxySettings ProxySettingsFromWindows(std::string_view proxy, std::string_view bypass);

// The system's proxy settings, where the platform keeps them apart from the environment
// (Windows: the user's Internet settings). nullopt when there are none or the platform has no
// such settings.
std::optional<ProxySettings> SystemProxySettings();

// True when NO_PROXY-style `noProxy` says that `host` (a name or an IP literal, without
// brackets) on `port` is reached directly. Entries are separated by commas or blanks; "*"
// matches every host; "example.com", ".example.com" and "*.example.com" match the domain and
// its subdomains; another "*" in an entry matches any run of characters ("10.*", "*.corp.*");
// "host:port" matches that port only; "a.b.c.d/n" matches an IPv4 range; "<local>" matches
// every host name without a dot.
bool NoProxyMatches(std::string_view noProxy, std::string_view host, int port);

// The proxy as messages and traces show it: with a scheme ("http://" when it had none), and
// without the user name or password.
std::string DisplayProxy(std::string_view proxyUrl);

}  // namespace vexa::platform::http
