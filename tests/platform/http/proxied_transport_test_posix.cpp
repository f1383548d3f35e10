// Requests that really go through a recording proxy (plain and tunnelled), or are refused by
// it. The recording proxy speaks POSIX sockets, so these run on that side only.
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

// Both schemes get the same proxy, so one set of options serves plain and tunnelled requests. The
// proxy settings are filled in here, which lets a test change a single field through
// `options.proxy->` afterwards.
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
    const auto first = transport->RoundTrip(
        {"POST", server.URL() + "/v1/analyze?version=1", {{"Content-Type", "application/json"}}, std::string("{}")});
    ASSERT_TRUE(first.has_value()) << first.error().message;
    EXPECT_EQ(first->statusCode, 200);
    EXPECT_EQ(first->body, R"({"ok":true})");
    const auto second = transport->RoundTrip({"GET", server.URL() + "/v1/status", {}, {}});
    ASSERT_TRUE(second.has_value()) << second.error().message;

    const auto seen = proxy.Requests();
    ASSERT_FALSE(seen.empty());
    // A plain request reaches the proxy with its full URL as the target, one entry for each
    // request. For HTTPS the proxy sees a CONNECT to host and port. A tunnel can carry more than
    // one request, so the number of entries is left open there.
    if (scheme == FakeServer::Scheme::kHttp) {
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[0].method, "POST");
      EXPECT_EQ(seen[0].target, server.URL() + "/v1/analyze?version=1");
      EXPECT_EQ(seen[1].target, server.URL() + "/v1/status");
    } else {
      EXPECT_EQ(seen[0].method, "CONNECT");
      EXPECT_EQ(seen[0].target, server.URL().substr(8));  // "127.0.0.1:<port>"
    }
    // The server's own record shows that the proxy passed both requests on, with the query and the
    // body intact.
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
  // Matches the host in the fake server's address. The proxy stays configured, so its empty record
  // below shows that the exclusion took effect.
  options.proxy->noProxy = "127.0.0.1";
  const auto answer = NewCurlTransport(options)->RoundTrip({"GET", server.URL() + "/x", {}, {}});
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_THAT(proxy.Requests(), IsEmpty());
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(ProxiedTransport, RefusalsNameTheProxyWithoutItsCredentials) {
  for (const auto scheme : {FakeServer::Scheme::kHttp, FakeServer::Scheme::kHttps}) {
    FakeServer server(scheme);
    // Answers with status 407, so no request gets past it.
    RecordingProxy proxy(407);
    const std::string withCredentials = "http://proxyuser:CANARY-PROXY-PW@" + proxy.URL().substr(7);
    // Shared with the trace, so the test can still read the text after the transport is gone.
    const auto sink = std::make_shared<StringTraceSink>();
    const auto answer = NewCurlTransport(through(withCredentials, std::make_shared<Trace>(sink)))
                            ->RoundTrip({"GET", server.URL() + "/x", {}, {}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind, FailureKind::kConnection);
    // The expected text stops after "refused the ", so one check fits both schemes.
    EXPECT_THAT(answer.error().message, HasSubstr("the proxy " + proxy.URL() + " refused the "));
    EXPECT_THAT(answer.error().message, HasSubstr("407 Proxy Authentication Required"));
    EXPECT_THAT(answer.error().message, Not(HasSubstr("CANARY")));
    EXPECT_THAT(answer.error().message, Not(HasSubstr("proxyuser")));
    // A single entry shows that the refused request was not sent again.
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_TRUE(proxy.Requests()[0].headers.size() > 0);
    // The line break right after the address shows that nothing else is written about the proxy on
    // that line.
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
    // Copied out because the proxy ends with this block.
    gone = proxy.URL();
  }
  // The target is a different address from the proxy, so the message shows which of the two could
  // not be reached.
  const auto answer = NewCurlTransport(through(gone))->RoundTrip({"GET", "http://127.0.0.1:1/x", {}, {}});
  ASSERT_FALSE(answer.has_value());
  // The request comes first, then the proxy; the system's reason after the last colon is not
  // compared.
  EXPECT_THAT(answer.error().message, HasSubstr("GET \"http://127.0.0.1:1/x\": cannot reach the proxy " + gone + ": "));
}

}  // namespace
}  // namespace vexa::platform::http
