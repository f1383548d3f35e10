// A request whose headers come later (RoundTripWhenReady): its connection is made at once, and
// what happens on it depends on the decision that comes while it stands.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/http/transport.h"
#include "support/fake_server.h"

namespace vexa::platform::http {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using vexa::testing::FakeServer;
using vexa::testing::Reply;

constexpr auto kPatience = std::chrono::seconds(10);

TEST(LateHeaders, TheConnectionIsMadeBeforeTheDecisionAndUsedAsItSays) {
  enum class Decision { kGive, kWithdraw, kGiveUnsendable };
  struct Case {
    const char* name;
    Decision decision;
    std::optional<FailureKind> failure;  // nullopt: answered
    std::string messageHas;
  };
  const std::vector<Case> cases = {
      {"given: sent with the headers given", Decision::kGive, std::nullopt, ""},
      {"withdrawn: closed with nothing sent", Decision::kWithdraw, FailureKind::kWithdrawn, "called off"},
      {"a header that cannot go on the wire: closed with nothing sent", Decision::kGiveUnsendable,
       FailureKind::kInvalidRequest, "X-Token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    if (!c.failure) server.On("GET", "/late", Reply::With(200, "text/plain", "ok"));
    auto transport = NewCurlTransport();
    LateHeaders late;
    // The decision waits for the connection: a transport that connected only once it knew the
    // headers would have the decision come after the patience ran out.
    bool connectedFirst = false;
    std::thread decider([&] {
      connectedFirst = server.WaitForConnections(1, kPatience);
      switch (c.decision) {
        case Decision::kGive:
          late.Give({{"X-Token", "t-1"}});
          break;
        case Decision::kWithdraw:
          late.Withdraw();
          break;
        case Decision::kGiveUnsendable:
          late.Give({{"X-Token", "t-1\r\nX-Injected: 1"}});
          break;
      }
    });
    // The request's own headers are not the ones sent.
    const auto answer = transport->RoundTripWhenReady({"GET", server.URL() + "/late", {{"X-Early", "e"}}, {}}, late);
    decider.join();

    EXPECT_TRUE(connectedFirst);
    if (!c.failure) {
      ASSERT_TRUE(answer.has_value()) << answer.error().message;
      EXPECT_EQ(answer->body, "ok");
      const auto sent = server.OnlyRequest();
      EXPECT_EQ(sent.Header("X-Token"), "t-1");
      EXPECT_FALSE(sent.HasHeader("X-Early"));
      continue;
    }
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind, *c.failure);
    EXPECT_THAT(answer.error().message, HasSubstr(c.messageHas));
    // Closed at once rather than kept for a later request.
    ASSERT_TRUE(server.WaitUntilAllClosed(kPatience));
    ASSERT_EQ(server.Connections().size(), 1u);
    EXPECT_EQ(server.Connections()[0].bytesReceived, 0u);
    EXPECT_THAT(server.Requests(), IsEmpty());
  }
}

// One transport for a request and for the exchange that gives its headers, as when the service
// and its token endpoint share one: the waiting request holds the transport, so the exchange
// that it waits for must not wait for the transport in turn.
TEST(LateHeaders, TheExchangeThatGivesTheHeadersMayUseTheSameTransport) {
  FakeServer server;
  server.On("POST", "/token", Reply::With(200, "text/plain", "t-2"));
  server.On("GET", "/late", Reply::With(200, "text/plain", "ok"));
  auto transport = NewCurlTransport();
  LateHeaders late;
  std::promise<void> finished;
  // A transport that made the two wait for each other would never end: the watchdog then stops
  // the test program rather than leave it hanging.
  std::thread watchdog([done = finished.get_future()] {
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      std::fputs("the request and the exchange that gives its headers wait for each other\n", stderr);
      std::abort();
    }
  });
  std::thread token([&] {
    // After the connection of the waiting request, so that it holds the transport by then.
    (void)server.WaitForConnections(1, kPatience);
    const auto fetched = transport->RoundTrip({"POST", server.URL() + "/token", {}, std::string("key")});
    if (fetched) {
      late.Give({{"X-Token", fetched->body}});
    } else {
      late.Withdraw();
    }
  });
  const auto answer = transport->RoundTripWhenReady({"GET", server.URL() + "/late", {}, {}}, late);
  token.join();
  finished.set_value();
  watchdog.join();

  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_EQ(answer->body, "ok");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Header("X-Token"), "t-2");
  // The late request kept the connection it had made; the other exchange made its own.
  EXPECT_NE(requests[0].connection, requests[1].connection);
}

}  // namespace
}  // namespace vexa::platform::http
