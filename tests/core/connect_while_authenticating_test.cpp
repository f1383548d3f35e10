// A request whose token must first be fetched: the service's connection is made while the token
// request runs, and the request goes out on it once the token is there. Each case holds the
// token server's answer until the service has seen a connection, so a run that made the two
// connections one after the other would wait there in vain.
#include <chrono>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base_service.h"
#include "core/iam_authenticator.h"
#include "core/request_builder.h"
#include "platform/http/transport.h"
#include "support/fake_server.h"

namespace vexa::core {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using vexa::testing::FakeServer;
using vexa::testing::HeldReply;
using vexa::testing::Reply;

constexpr auto kPatience = std::chrono::seconds(10);
constexpr char kToken[] = R"({"access_token":"tok-1","refresh_token":"r","token_type":"Bearer",)"
                          R"("expires_in":3600,"expiration":4102444800})";

BaseService serviceWithIam(const std::string& serviceURL, const std::string& tokenURL,
                           std::shared_ptr<platform::http::Transport> tokenClient = nullptr) {
  auto options = std::make_shared<ServiceOptions>();
  options->URL = serviceURL;
  options->Authenticator = std::make_shared<IamAuthenticator>(IamAuthenticator::Options{
      .ApiKey = "key-0123", .URL = tokenURL + "/identity/token", .Client = std::move(tokenClient)});
  auto service = BaseService::NewBaseService(options);
  EXPECT_TRUE(service.has_value()) << service.error().Text();
  return std::move(*service);
}

Request get(const std::string& serviceURL) {
  RequestBuilder builder("GET");
  EXPECT_TRUE(builder.ConstructHTTPURL(serviceURL, {"v1/profiles"}).has_value());
  auto request = builder.Build();
  EXPECT_TRUE(request.has_value());
  return request ? std::move(*request) : Request{};
}

TEST(ConnectWhileAuthenticating, TheRequestGoesOutOnTheConnectionMadeWhileTheTokenCame) {
  HeldReply held;  // outlives the servers, whose reply refers to it
  FakeServer token, service;
  token.On("POST", "/identity/token", held.Until(Reply::Json(200, kToken), service, kPatience));
  service.On("GET", "/v1/profiles", Reply::Json(200, "{}"));
  BaseService client = serviceWithIam(service.URL(), token.URL());
  Request request = get(service.URL());

  const auto result = client.Request(request, DecodeJSON{});
  ASSERT_TRUE(result.has_value()) << result.error().Text();
  EXPECT_TRUE(held.OtherConnectedFirst());
  const auto sent = service.OnlyRequest();
  EXPECT_EQ(sent.Header("Authorization"), "Bearer tok-1");
  EXPECT_GT(sent.arrived, held.Sent());
  EXPECT_EQ(sent.connection, 1);
  EXPECT_EQ(service.Connections().size(), 1u);
  // The caller's request holds what was sent.
  EXPECT_EQ(request.GetHeader("Authorization"), "Bearer tok-1");

  // With the token in hand, the next request goes out at once, on the same connection.
  service.On("GET", "/v1/profiles", Reply::Json(200, "{}"));
  Request again = get(service.URL());
  ASSERT_TRUE(client.Request(again, DecodeJSON{}).has_value());
  EXPECT_EQ(token.Requests().size(), 1u);
  EXPECT_EQ(service.Requests().back().connection, 1);
}

TEST(ConnectWhileAuthenticating, ARefusedTokenClosesTheServiceConnectionWithNothingSent) {
  HeldReply held;  // outlives the servers, whose reply refers to it
  FakeServer token, service;
  token.On(
      "POST", "/identity/token",
      held.Until(Reply::Json(400, R"({"errorMessage":"Provided API key could not be found."})"), service, kPatience));
  BaseService client = serviceWithIam(service.URL(), token.URL());
  Request request = get(service.URL());

  const auto result = client.Request(request, DecodeJSON{});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Text(),
            "An error occurred while performing the 'authenticate' step: "
            R"({"errorMessage":"Provided API key could not be found."})");
  ASSERT_NE(result.error().response, nullptr);
  EXPECT_EQ(result.error().response->StatusCode, 400);
  EXPECT_TRUE(held.OtherConnectedFirst());
  // Closed at once, not kept for later: the process may live on.
  ASSERT_TRUE(service.WaitUntilAllClosed(kPatience));
  ASSERT_EQ(service.Connections().size(), 1u);
  EXPECT_EQ(service.Connections()[0].bytesReceived, 0u);
  EXPECT_THAT(service.Requests(), IsEmpty());
}

TEST(ConnectWhileAuthenticating, WhenBothFailTheTokensErrorIsTheOneReported) {
  FakeServer token;
  // Nothing listens there once the server is gone.
  const std::string closed = [] {
    FakeServer gone;
    return gone.URL();
  }();
  token.On("POST", "/identity/token", Reply::Json(400, R"({"errorMessage":"bad key"})"));
  BaseService client = serviceWithIam(closed, token.URL());
  Request request = get(closed);

  const auto result = client.Request(request, DecodeJSON{});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Text(),
            R"(An error occurred while performing the 'authenticate' step: {"errorMessage":"bad key"})");
}

TEST(ConnectWhileAuthenticating, TheServicesTimeLimitRunsFromWhenTheTokenIsThere) {
  FakeServer token, service;
  Reply slowToken = Reply::Json(200, kToken);
  slowToken.delay = std::chrono::milliseconds(700);
  token.On("POST", "/identity/token", slowToken);
  service.On("GET", "/v1/profiles", Reply::Json(200, "{}"));
  Reply stalled = Reply::Json(200, "{}");
  stalled.delay = std::chrono::seconds(20);  // the server's stop ends the wait
  service.On("GET", "/v1/stalled", stalled);
  // The token request has a limit of its own; the service's is shorter than the token's wait.
  auto tokenClient = platform::http::NewCurlTransport({.timeout = std::chrono::seconds(10)});
  auto serviceClient = platform::http::NewCurlTransport({.timeout = std::chrono::milliseconds(400)});
  BaseService client = serviceWithIam(service.URL(), token.URL(), tokenClient);
  client.SetHTTPClient(serviceClient);
  Request request = get(service.URL());
  const auto answered = client.Request(request, DecodeJSON{});

  // A second client with the same token server: its token is not cached, so it waits again, and
  // its service stalls past the limit.
  token.On("POST", "/identity/token", slowToken);
  BaseService stalling = serviceWithIam(service.URL(), token.URL(), tokenClient);
  stalling.SetHTTPClient(serviceClient);
  RequestBuilder builder("GET");
  ASSERT_TRUE(builder.ConstructHTTPURL(service.URL(), {"v1/stalled"}).has_value());
  Request stalledRequest = *builder.Build();
  const auto timedOut = stalling.Request(stalledRequest, DecodeJSON{});

  EXPECT_TRUE(answered.has_value()) << answered.error().Text();
  ASSERT_FALSE(timedOut.has_value());
  EXPECT_THAT(timedOut.error().Text(), HasSubstr("/v1/stalled\": Operation timed out after "));
}

}  // namespace
}  // namespace vexa::core
