// Proxies: which one a request takes, and the environment variables in either case.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/http/proxy.h"
#include "platform/http/trace.h"
#include "platform/http/transport.h"
#include "support/fake_server.h"
#include "support/scoped_env.h"

namespace vexa::platform::http {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using vexa::testing::FakeServer;
using vexa::testing::Reply;
using vexa::testing::ScopedEnv;

TEST(ProxyChoice, FollowsTheSchemeAndTheExceptions) {
  const ProxySettings settings{.httpsProxy = "http://secure-proxy:3128",
                               .httpProxy = "plain-proxy:8080",
                               .noProxy = "internal.example, .corp.example,10.0.0.0/8 ,svc.example:8443"};
  const struct {
    const char* url;
    const char* proxy;
  } cases[] = {
      {"https://api.example/v1", "http://secure-proxy:3128"},
      {"http://api.example/v1", "plain-proxy:8080"},
      {"HTTPS://API.EXAMPLE", "http://secure-proxy:3128"},
      {"https://internal.example/x", ""},                             // the host itself
      {"https://a.b.internal.example/x", ""},                         // and its subdomains
      {"https://notinternal.example/x", "http://secure-proxy:3128"},  // not a subdomain
      {"https://corp.example/x", ""},
      {"https://x.corp.example/x", ""},
      {"http://10.1.2.3:9000/x", ""},                        // in the range
      {"http://11.1.2.3/x", "plain-proxy:8080"},             // out of it
      {"https://svc.example:8443/", ""},                     // the listed port
      {"https://svc.example/", "http://secure-proxy:3128"},  // another port
      {"https://user:pw@internal.example/", ""},             // credentials are not part of the host
      {"ftp://api.example/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(settings.ProxyFor(c.url), c.proxy) << c.url;

  const ProxySettings everything{.httpsProxy = "p:1", .httpProxy = "", .noProxy = "*"};
  EXPECT_EQ(everything.ProxyFor("https://a/"), "");
  EXPECT_TRUE(NoProxyMatches("[::1]:8080", "::1", 8080));
  EXPECT_FALSE(NoProxyMatches("[::1]:8080", "::1", 80));
  EXPECT_TRUE(NoProxyMatches("*.example", "a.example", 443));
  EXPECT_FALSE(NoProxyMatches("", "a.example", 443));
}

TEST(ProxyChoice, ReadsEitherCaseOfTheVariablesLowerCaseFirst) {
  const struct {
    std::map<std::string, std::optional<std::string>> env;
    ProxySettings want;
  } cases[] = {
      {{{"HTTPS_PROXY", "http://U:1"},
        {"HTTP_PROXY", "http://U:2"},
        {"NO_PROXY", "u.example"},
        {"https_proxy", std::nullopt},
        {"http_proxy", std::nullopt},
        {"no_proxy", std::nullopt}},
       {"http://U:1", "http://U:2", "u.example"}},
      {{{"HTTPS_PROXY", "http://U:1"},
        {"https_proxy", "http://l:1"},
        {"HTTP_PROXY", std::nullopt},
        {"http_proxy", "http://l:2"},
        {"NO_PROXY", "u"},
        {"no_proxy", "l"}},
       {"http://l:1", "http://l:2", "l"}},
      {{{"HTTPS_PROXY", "http://U:1"},
        {"https_proxy", ""},
        {"HTTP_PROXY", std::nullopt},
        {"http_proxy", std::nullopt},
        {"NO_PROXY", std::nullopt},
        {"no_proxy", std::nullopt}},
       {"http://U:1", "", ""}},  // an empty variable counts as unset
  };
#ifdef _WIN32
  GTEST_SKIP() << "variable names do not differ by case on Windows";
#endif
  for (const auto& c : cases) {
    ScopedEnv env(c.env);
    const ProxySettings got = ProxySettings::FromEnvironment();
    EXPECT_EQ(got.httpsProxy, c.want.httpsProxy);
    EXPECT_EQ(got.httpProxy, c.want.httpProxy);
    EXPECT_EQ(got.noProxy, c.want.noProxy);
  }
}

TEST(ProxyChoice, WindowsSettingsAreReadInTheirOwnNotation) {
  const struct {
    const char* name;
    const char* proxy;
    const char* bypass;
    const char* https;
    const char* http;
    const char* noProxy;
    bool bypassLoopback;
  } cases[] = {
      {"one proxy for every scheme", "proxy.corp:8080", "", "proxy.corp:8080", "proxy.corp:8080", "", true},
      {"one per scheme", "http=web.corp:80;https=tls.corp:443;ftp=old.corp:21", "", "tls.corp:443", "web.corp:80", "",
       true},
      {"blanks between entries, any case", " HTTPS=tls.corp:443  http=web.corp:80 ", "", "tls.corp:443", "web.corp:80",
       "", true},
      {"a scheme of its own wins over a bare entry", "any.corp:1;https=tls.corp:2", "", "tls.corp:2", "", "", true},
      {"only a socks proxy: nothing for us", "socks=s.corp:1080", "", "", "", "", true},
      {"bypass list", "p:1", "<local>; *.corp.example;10.*,http://intranet", "p:1", "p:1",
       "<local>,*.corp.example,10.*,intranet", true},
      {"loopback through the proxy too", "p:1", "<-loopback>;<local>", "p:1", "p:1", "<local>", false},
  };
  for (const auto& c : cases) {
    const ProxySettings got = ProxySettingsFromWindows(c.proxy, c.bypass);
    EXPECT_EQ(got.httpsProxy, c.https) << c.name;
    EXPECT_EQ(got.httpProxy, c.http) << c.name;
    EXPECT_EQ(got.noProxy, c.noProxy) << c.name;
    EXPECT_EQ(got.bypassLoopback, c.bypassLoopback) << c.name;
  }
  const ProxySettings windows = ProxySettingsFromWindows("p:1", "");
  EXPECT_EQ(windows.SourceFor("https://api.example/"), "the Windows Internet settings");
}

TEST(ProxyChoice, WindowsBypassEntriesAndLoopback) {
  const ProxySettings settings = ProxySettingsFromWindows("http=p:1;https=p:2", "<local>;*.corp.example;10.*;*mid*");
  const struct {
    const char* url;
    const char* proxy;
  } cases[] = {
      {"http://intranet/x", ""},         // <local>: a name without a dot
      {"http://api.example/x", "p:1"},   // a name with one
      {"https://a.corp.example/", ""},   // the wildcard domain
      {"https://corp.example/", ""},     // and the domain itself, as NO_PROXY reads it
      {"http://10.2.3.4/", ""},          // a wildcard address
      {"http://110.2.3.4/", "p:1"},      // not one that merely ends alike
      {"https://a-mid-b.example/", ""},  // a wildcard on both sides
      {"http://localhost:8080/", ""},    // loopback goes directly
      {"http://127.0.0.1:8080/", ""},    //
      {"http://[::1]:8080/", ""},        //
      {"https://127.0.0.2/", ""},        // the whole loopback range
      {"https://128.0.0.1/", "p:2"},     //
  };
  for (const auto& c : cases) EXPECT_EQ(settings.ProxyFor(c.url), c.proxy) << c.url;
  const ProxySettings throughLoopback = ProxySettingsFromWindows("p:1", "<-loopback>");
  EXPECT_EQ(throughLoopback.ProxyFor("http://127.0.0.1:8080/"), "p:1");
  // The environment's own NO_PROXY knows no implicit loopback rule.
  const ProxySettings environment{.httpsProxy = "p:1", .httpProxy = "p:1", .noProxy = ""};
  EXPECT_EQ(environment.ProxyFor("http://127.0.0.1:8080/"), "p:1");
}

TEST(ProxyChoice, DisplayedProxiesHaveASchemeAndNoCredentials) {
  EXPECT_EQ(DisplayProxy("proxy:3128"), "http://proxy:3128");
  EXPECT_EQ(DisplayProxy("http://user:pw@proxy:3128"), "http://proxy:3128");
  EXPECT_EQ(DisplayProxy("https://user@proxy/"), "https://proxy/");
}

}  // namespace
}  // namespace vexa::platform::http
