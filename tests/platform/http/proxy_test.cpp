// Proxies: which one a request takes, the environment variables in either case, and requests
// that really go through a recording proxy (plain and tunnelled), or are refused by it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/http/proxy.h"
#include "platform/http/trace.h"
#include "platform/http/transport.h"
#include "support/fake_server.h"
#include "support/recording_proxy.h"
#include "support/scoped_env.h"

namespace vexa::platform::http {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using vexa::testing::FakeServer;
using vexa::testing::RecordingProxy;
using vexa::testing::Reply;
using vexa::testing::ScopedEnv;

TEST(ProxyChoice, FollowsTheSchemeAndTheExceptions) {
  const ProxySettings settings{
      .httpsProxy = "http://secure-proxy:3128",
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
  for (const auto& c : cases) {
    ScopedEnv env(c.env);
    const ProxySettings got = ProxySettings::FromEnvironment();
    EXPECT_EQ(got.httpsProxy, c.want.httpsProxy);
    EXPECT_EQ(got.httpProxy, c.want.httpProxy);
    EXPECT_EQ(got.noProxy, c.want.noProxy);
  }
}

TEST(ProxyChoice, DisplayedProxiesHaveASchemeAndNoCredentials) {
  EXPECT_EQ(DisplayProxy("proxy:3128"), "http://proxy:3128");
  EXPECT_EQ(DisplayProxy("http://user:pw@proxy:3128"), "http://proxy:3128");
  EXPECT_EQ(DisplayProxy("https://user@proxy/"), "https://proxy/");
}

TransportOptions through(const std::string& proxy, std::shared_ptr<Trace> trace = nullptr) {
  TransportOptions options;
  options.verifyCertificates = false;  // the fake HTTPS server's certificate is self-signed
  options.proxy = ProxySettings{.httpsProxy = proxy, .httpProxy = proxy, .noProxy = ""};
  options.trace = std::move(trace);
  return options;
}

TEST(ProxiedTransport, PlainAndTunnelledRequestsGoThroughTheProxy) {
  for (const auto scheme : {FakeServer::Scheme::kHttp, FakeServer::Scheme::kHttps}) {
    FakeServer server(scheme);
    server.On("POST", "/v1/analyze", Reply::Json(200, R"({"ok":true})"));
    server.On("GET", "/v1/status", Reply::Json(200, "{}"));
    RecordingProxy proxy;
    auto transport = NewCurlTransport(through(proxy.URL()));
    const auto first = transport->RoundTrip({"POST",
                                             server.URL() + "/v1/analyze?version=1",
                                             {{"Content-Type", "application/json"}},
                                             std::string("{}")});
    ASSERT_TRUE(first.has_value()) << first.error().message;
    EXPECT_EQ(first->statusCode, 200);
    EXPECT_EQ(first->body, R"({"ok":true})");
    const auto second = transport->RoundTrip({"GET", server.URL() + "/v1/status", {}, {}});
    ASSERT_TRUE(second.has_value()) << second.error().message;

    const auto seen = proxy.Requests();
    ASSERT_FALSE(seen.empty());
    if (scheme == FakeServer::Scheme::kHttp) {
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[0].method, "POST");
      EXPECT_EQ(seen[0].target, server.URL() + "/v1/analyze?version=1");
      EXPECT_EQ(seen[1].target, server.URL() + "/v1/status");
    } else {
      EXPECT_EQ(seen[0].method, "CONNECT");
      EXPECT_EQ(seen[0].target, server.URL().substr(8));  // "127.0.0.1:<port>"
    }
    const auto reached = server.Requests();
    ASSERT_EQ(reached.size(), 2u);
    EXPECT_EQ(reached[0].rawQuery, "version=1");
    EXPECT_EQ(reached[0].body, "{}");
  }
}

TEST(ProxiedTransport, ExcludedHostsAreReachedDirectly) {
  FakeServer server;
  server.On("GET", "/x", Reply::Json(200, "{}"));
  RecordingProxy proxy;
  TransportOptions options = through(proxy.URL());
  options.proxy->noProxy = "127.0.0.1";
  const auto answer = NewCurlTransport(options)->RoundTrip({"GET", server.URL() + "/x", {}, {}});
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_THAT(proxy.Requests(), IsEmpty());
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(ProxiedTransport, RefusalsNameTheProxyWithoutItsCredentials) {
  for (const auto scheme : {FakeServer::Scheme::kHttp, FakeServer::Scheme::kHttps}) {
    FakeServer server(scheme);
    RecordingProxy proxy(407);
    const std::string withCredentials = "http://proxyuser:CANARY-PROXY-PW@" + proxy.URL().substr(7);
    const auto sink = std::make_shared<StringTraceSink>();
    const auto answer = NewCurlTransport(through(withCredentials, std::make_shared<Trace>(sink)))
                            ->RoundTrip({"GET", server.URL() + "/x", {}, {}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind, FailureKind::kConnection);
    EXPECT_THAT(answer.error().message, HasSubstr("the proxy " + proxy.URL() + " refused the "));
    EXPECT_THAT(answer.error().message, HasSubstr("407 Proxy Authentication Required"));
    EXPECT_THAT(answer.error().message, Not(HasSubstr("CANARY")));
    EXPECT_THAT(answer.error().message, Not(HasSubstr("proxyuser")));
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_TRUE(proxy.Requests()[0].headers.size() > 0);
    EXPECT_THAT(sink->Text(), HasSubstr("via proxy " + proxy.URL() + "\n"));
    EXPECT_THAT(sink->Text(), Not(HasSubstr("CANARY")));
    EXPECT_THAT(server.Requests(), IsEmpty());
  }
}

TEST(ProxiedTransport, AProxyThatCannotBeReachedIsNamed) {
  // A port that nothing listens on: taken from a proxy that is gone again.
  std::string gone;
  {
    RecordingProxy proxy;
    gone = proxy.URL();
  }
  const auto answer =
      NewCurlTransport(through(gone))->RoundTrip({"GET", "http://127.0.0.1:1/x", {}, {}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_THAT(answer.error().message,
              HasSubstr("GET \"http://127.0.0.1:1/x\": cannot reach the proxy " + gone + ": "));
}

}  // namespace
}  // namespace vexa::platform::http
