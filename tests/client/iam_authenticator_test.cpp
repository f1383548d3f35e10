#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client_test_support.h"
#include "core/base_service.h"
#include "core/iam_authenticator.h"
#include "core/request.h"
#include "core/request_builder.h"
#include "platform/os/exit.h"
#include "support/fake_server.h"

namespace vexa::client_tests {
namespace {

using core::IamAuthenticator;
using testing::FakeServer;
using ::testing::HasSubstr;
using testing::Reply;
using ::testing::StartsWith;

// Upper bound for waiting on other threads. The waits on GatedTransport and Signal return as soon
// as their condition holds, so the 20 seconds are spent only when a test is about to fail.
constexpr std::chrono::milliseconds kWait{20000};

// Has no URL, because these requests are only handed to Authenticate and not sent.
core::Request NewRequest() {
  core::Request request;
  request.Method = "GET";
  return request;
}

// Uses a new request for each call, so a header left by an earlier call cannot pass for a fresh
// one. The check is EXPECT, since ASSERT cannot be used in a function that returns a value; after
// a failure the caller still compares whatever header is there.
std::string Authorization(IamAuthenticator& auth) {
  core::Request request = NewRequest();
  auto ok = auth.Authenticate(request);
  EXPECT_TRUE(ok) << (ok ? "" : ok.error().message);
  return request.GetHeader("Authorization");
}

// Checks the options alone, with no server running. ClientId and ClientSecret must be given
// together or not at all, and the error names the one that is absent.
TEST(IamAuthenticatorValidate, ChecksApiKeyAndClientPair) {
  struct Case {
    const char* name;
    IamAuthenticator::Options options;
    std::string error;  // empty: valid
  };
  // One bad character at one end is enough to refuse a key, as the row with only a trailing quote
  // shows. The last row fixes that Validate ignores the URL; a malformed one is reported later, by
  // Authenticate.
  const std::vector<Case> cases = {
      {"plain key", {.ApiKey = "k"}, ""},
      {"missing key", {}, "The ApiKey property is required but was not specified."},
      {"key in braces",
       {.ApiKey = "{k}"},
       "The ApiKey property is invalid. Please remove any surrounding {, }, or \" characters."},
      {"key ending in a quote",
       {.ApiKey = "k\""},
       "The ApiKey property is invalid. Please remove any surrounding {, }, or \" characters."},
      {"id without secret",
       {.ApiKey = "k", .ClientId = "id"},
       "The ClientSecret property is required but was not specified."},
      {"secret without id",
       {.ApiKey = "k", .ClientSecret = "s"},
       "The ClientId property is required but was not specified."},
      {"id and secret", {.ApiKey = "k", .ClientId = "id", .ClientSecret = "s"}, ""},
      {"URL takes no part", {.ApiKey = "k", .URL = "{not a url}"}, ""},
  };
  for (const auto& c : cases) {
    auto valid = IamAuthenticator(c.options).Validate();
    if (c.error.empty()) {
      EXPECT_TRUE(valid) << c.name;
    } else {
      // Stops the test here if the options were accepted, because the next line reads the error,
      // which exists only after a failure.
      ASSERT_FALSE(valid) << c.name;
      EXPECT_EQ(valid.error().message, c.error) << c.name;
    }
  }
}

TEST(IamTokenData, RefreshesAtOneFifthOfTheLifetimeBeforeExpiry) {
  struct Case {
    std::int64_t expiration, expiresIn, refreshTime;
  };
  // The margin is a fifth of the lifetime, rounded down to whole seconds: 1199 / 5 gives 239, so
  // the refresh time is 5000 - 239 = 4761. A lifetime of 0 leaves no margin, and refresh time and
  // expiration coincide.
  for (const Case& c : std::vector<Case>{{5000, 1199, 5000 - 239}, {5000, 3600, 5000 - 720}, {5000, 0, 5000}}) {
    core::IamTokenServerResponse answer;
    answer.AccessToken = "t";
    answer.Expiration = c.expiration;
    answer.ExpiresIn = c.expiresIn;
    const auto data = core::newIamTokenData(answer);
    EXPECT_EQ(data.RefreshTime, c.refreshTime) << c.expiresIn;
    EXPECT_EQ(data.Expiration, c.expiration);
  }
}

TEST(IamDefaultEndpoint, IsTheCompiledInBaseUnlessIamEndpointIsSet) {
  struct Case {
    // An absent value and an empty string are separate rows: the variable is removed for the first
    // and set to nothing for the second. Both must lead to the built-in base.
    std::optional<std::string> env;
    std::string url;
  };
  // The token path is appended to the base, and a slash at the end of the base must not become a
  // double slash in the result.
  const std::vector<Case> cases = {
      {std::nullopt, "https://iam.cumulo.cloud/identity/token"},
      {"", "https://iam.cumulo.cloud/identity/token"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/identity/token"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/identity/token"},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    if (c.env) {
      env.Set("IAM_ENDPOINT", *c.env);
    } else {
      // Removed explicitly, since the environment the tests are started in may already define the
      // variable.
      env.Unset("IAM_ENDPOINT");
    }
    EXPECT_EQ(core::DefaultIamTokenURL(), c.url) << c.env.value_or("(unset)");
  }
}

// The token request on the wire, for the configured and the default endpoint.
TEST(IamTokenRequest, PostsTheFormWithTheDocumentedHeaders) {
  struct Case {
    const char* name;
    // When false, the URL option stays empty and the endpoint has to come from IAM_ENDPOINT.
    bool configuredURL;
    std::string clientId, clientSecret;
    std::map<std::string, std::string> headers;
    std::string path;
    std::string accept;
    std::string authorization;  // empty: none
  };
  const std::vector<Case> cases = {
      {"default endpoint from IAM_ENDPOINT", false, "", "", {}, "/identity/token", "application/json", ""},
      {"configured URL used unchanged", true, "", "", {}, "/custom/token", "application/json", ""},
      {"client id and secret", true, "bx", "bx", {}, "/custom/token", "application/json", "Basic Yng6Yng="},
      {"extra Accept replaces the default",
       true,
       "",
       "",
       {{"Accept", "text/plain"}, {"X-Extra", "1"}},
       "/custom/token",
       "text/plain",
       ""},
  };
  for (const auto& c : cases) {
    // A new server for each row, so that OnlyRequest below sees this row's token request and no
    // earlier one.
    FakeServer server;
    ScopedEnv env;
    // Set for the rows with a configured URL too. Their path differs from the default one, so a
    // request that wrongly followed the variable would show up as a failure.
    env.Set("IAM_ENDPOINT", server.URL());
    // No manual clock is passed in this test, so the expiration is placed far ahead of real time.
    server.On("POST", c.path, Reply::Json(200, IamTokenJson("tok", 9'999'999'999)));
    IamAuthenticator auth({.ApiKey = "my key",
                           .URL = c.configuredURL ? server.URL() + c.path : "",
                           .ClientId = c.clientId,
                           .ClientSecret = c.clientSecret,
                           .Headers = c.headers});
    EXPECT_EQ(Authorization(auth), "Bearer tok") << c.name;
    const auto request = server.OnlyRequest();
    EXPECT_EQ(request.method, "POST") << c.name;
    // The space in the key becomes a plus and the colons of the grant type become %3A, as form
    // encoding requires. The comparison is exact, so the order of the fields counts as well.
    EXPECT_EQ(request.body,
              "apikey=my+key&grant_type=urn%3Aorvane%3Aparams%3Aoauth%3Agrant-type%3Aapikey&response_type=cloud_iam")
        << c.name;
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded") << c.name;
    // Compares the full list of values, so a default Accept sent next to the caller's would fail.
    EXPECT_EQ(request.HeaderValues("Accept"), std::vector<std::string>{c.accept}) << c.name;
    // This is the header of the token request itself, present only when a client id and secret are
    // configured. The Bearer value checked above belongs to the caller's request.
    EXPECT_EQ(request.HasHeader("Authorization"), !c.authorization.empty()) << c.name;
    if (!c.authorization.empty()) {
      EXPECT_EQ(request.Header("Authorization"), c.authorization) << c.name;
    }
    for (const auto& [name, value] : c.headers) EXPECT_EQ(request.Header(name), value) << c.name;
  }
}

// Shared setup for the cache tests. The authenticator is a local of the test body and is therefore
// destroyed before the clock it reads through a captured pointer.
class IamTokenCache : public ::testing::Test {
 protected:
  // Gives an authenticator with an empty cache, so the first Authenticate has to fetch a token.
  IamAuthenticator Make() {
    return IamAuthenticator({.ApiKey = "k", .URL = server.URL() + "/token", .Clock = clock.Fn()});
  }
  // First token: valid until now + 3600, background refresh due from now + 2880 on.
  std::int64_t start = 1'000'000;
  // Starts at the same value as start. The two must stay equal, because the scripted expirations
  // and the later clock settings are all computed from start.
  ManualClock clock;
  FakeServer server;
};

// The clock does not move between the calls, so the second is answered from the cache, and well
// before the refresh time no background refresh may start.
TEST_F(IamTokenCache, TwoQuickCallsSendOneTokenRequest) {
  server.On("POST", "/token", Reply::Json(200, IamTokenJson("t1", start + 3600)));
  auto auth = Make();
  EXPECT_EQ(Authorization(auth), "Bearer t1");
  EXPECT_EQ(Authorization(auth), "Bearer t1");
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(auth.BackgroundRefreshesStarted(), 0);
}

// A token is valid only while the clock is below its expiration. At exactly start + 3600 the call
// has to fetch t2 itself and return it, which is why no background refresh is counted.
TEST_F(IamTokenCache, ExpiredTokenIsFetchedAgainSynchronously) {
  server.On("POST", "/token", Reply::Json(200, IamTokenJson("t1", start + 3600)));
  server.On("POST", "/token", Reply::Json(200, IamTokenJson("t2", start + 7200)));
  auto auth = Make();
  EXPECT_EQ(Authorization(auth), "Bearer t1");
  clock.now = start + 3600;  // expiry reached: no longer valid
  EXPECT_EQ(Authorization(auth), "Bearer t2");
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(auth.BackgroundRefreshesStarted(), 0);
}

TEST_F(IamTokenCache, BackgroundRefreshRunsAtMostOncePerMinuteAndAFailureChangesNothing) {
  // The refresh fails only once its caller has gone on: a failure that is there already when
  // the caller looks, right after starting the refresh, would be the caller's error.
  auto callerWentOn = std::make_shared<Signal>();
  Reply busy = Reply::Json(500, R"({"errorMessage":"busy"})");
  busy.beforeSending = [callerWentOn] { callerWentOn->WaitFor(kWait); };
  server.On("POST", "/token", Reply::Json(200, IamTokenJson("t1", start + 3600)));
  server.On("POST", "/token", busy);
  server.On("POST", "/token", Reply::Json(200, IamTokenJson("t2", start + 7200)));
  auto auth = Make();
  EXPECT_EQ(Authorization(auth), "Bearer t1");
  ASSERT_EQ(auth.CachedToken()->RefreshTime, start + 2880);

  clock.now = start + 2881;  // past the refresh time, still valid: the caller keeps t1
  EXPECT_EQ(Authorization(auth), "Bearer t1");
  callerWentOn->Set();
  ASSERT_TRUE(auth.WaitForBackgroundRefresh(kWait));
  EXPECT_EQ(auth.BackgroundRefreshesStarted(), 1);
  // The failed refresh left the token as it was; the next chance is a minute later.
  EXPECT_EQ(auth.CachedToken()->AccessToken, "t1");
  EXPECT_EQ(auth.CachedToken()->RefreshTime, start + 2941);

  clock.now = start + 2941;  // within the minute: no new refresh
  EXPECT_EQ(Authorization(auth), "Bearer t1");
  EXPECT_EQ(auth.BackgroundRefreshesStarted(), 1);

  clock.now = start + 2942;
  EXPECT_EQ(Authorization(auth), "Bearer t1");
  ASSERT_TRUE(auth.WaitForBackgroundRefresh(kWait));
  EXPECT_EQ(auth.BackgroundRefreshesStarted(), 2);
  EXPECT_EQ(Authorization(auth), "Bearer t2");
  EXPECT_EQ(server.Requests().size(), 3u);
}

TEST(IamBackgroundRefresh, CallerDoesNotWaitForItAndDestructionDuringOneIsSafe) {
  ManualClock clock;
  const std::int64_t start = clock.now;
  // Shared with the transport's destroy callback, which may run on the refresh's thread, so the
  // signal lives as long as either side needs it.
  auto destroyed = std::make_shared<Signal>();
  auto transport = std::make_shared<GatedTransport>(
      std::vector<GatedTransport::Answer>{{IamTokenJson("t1", start + 3600)}, {IamTokenJson("t2", start + 7200), true}},
      [destroyed] { destroyed->Set(); });
  // Lets the test reach the transport without owning it. A second owner here would keep the
  // destructor, and with it the signal, from running.
  std::weak_ptr<GatedTransport> watch = transport;
  auto auth = std::make_unique<IamAuthenticator>(IamAuthenticator::Options{
      .ApiKey = "k", .URL = "http://127.0.0.1:1/token", .Client = transport, .Clock = clock.Fn()});
  transport.reset();  // the authenticator (and its refreshes) own it now
  EXPECT_EQ(Authorization(*auth), "Bearer t1");
  clock.now = start + 3000;  // long after the refresh time: still one refresh only
  EXPECT_EQ(Authorization(*auth), "Bearer t1");
  // Ensures the refresh is already inside RoundTrip. Without this the next calls could run before
  // it began and would prove nothing about waiting.
  ASSERT_TRUE(watch.lock()->WaitUntilHeld(kWait));
  EXPECT_EQ(Authorization(*auth), "Bearer t1");  // the refresh is held: callers go on with t1
  EXPECT_EQ(auth->BackgroundRefreshesStarted(), 1);
  // A zero timeout only asks for the state, and false means that a refresh is still in flight.
  EXPECT_FALSE(auth->WaitForBackgroundRefresh(std::chrono::milliseconds(0)));

  auth.reset();  // destroyed while its refresh waits for the token server
  // The gate must open after the reset, or the refresh might end before the destruction it should
  // overlap. At this point the running refresh is what keeps the transport alive for lock().
  watch.lock()->Open();
  // The refresh finishes on its own and releases what it held.
  EXPECT_TRUE(destroyed->WaitFor(kWait));
}

// A refresh that is still waiting for the token server must not keep the process from ending.
TEST(IamBackgroundRefreshDeathTest, ProcessEndsCleanlyWhileARefreshRuns) {
  // In this style the child process starts the test binary anew instead of continuing from a fork,
  // which would copy a process whose other threads are gone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Codes 3, 4 and 5 tell which step of the child failed: first token, second call, or refresh not
  // reaching the gate. Nothing opens the gate, so an exit that waited for the refresh would hang.
  EXPECT_EXIT(
      {
        ManualClock clock;
        auto transport = std::make_shared<GatedTransport>(std::vector<GatedTransport::Answer>{
            {IamTokenJson("t1", clock.now + 3600)}, {IamTokenJson("t2", clock.now + 7200), true}});
        IamAuthenticator auth(
            {.ApiKey = "k", .URL = "http://127.0.0.1:1/token", .Client = transport, .Clock = clock.Fn()});
        core::Request request;
        if (!auth.Authenticate(request)) platform::os::ExitProcess(3);
        clock.now += 3000;
        if (!auth.Authenticate(request)) platform::os::ExitProcess(4);
        if (!transport->WaitUntilHeld(kWait)) platform::os::ExitProcess(5);
        platform::os::ExitProcess(0);  // the refresh is still held at the gate
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(IamTokenErrors, RefusalCarriesTheTokenServersAnswer) {
  FakeServer server;
  // Expected back word for word as the error message; the errorMessage member is not picked out of
  // it.
  const std::string body = R"({"errorCode":"BXNIM0415E","errorMessage":"Provided API key could not be found"})";
  server.On("POST", "/token", Reply::Json(400, body));
  auto auth =
      std::make_shared<IamAuthenticator>(IamAuthenticator::Options{.ApiKey = "k", .URL = server.URL() + "/token"});
  core::Request direct = NewRequest();
  auto refused = auth->Authenticate(direct);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, body);
  EXPECT_TRUE(refused.error().IsAuthenticationError());

  // Through the base service: the token server's status and body come back as the response.
  server.On("POST", "/token", Reply::Json(400, body));
  auto options = std::make_shared<core::ServiceOptions>();
  // The service shares the token server's address, so a call that went out despite the refusal
  // would be counted at the end.
  options->URL = server.URL();
  // The same authenticator as above. Its first failure left no token behind, so it asks again,
  // which makes the second of the two requests counted below.
  options->Authenticator = auth;
  auto service = core::BaseService::NewBaseService(options);
  ASSERT_TRUE(service);
  core::RequestBuilder builder("GET");
  ASSERT_TRUE(builder.ConstructHTTPURL(server.URL(), {"v1/x"}));
  auto request = builder.Build();
  ASSERT_TRUE(request);
  auto answer = service->Request(*request);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message, "An error occurred while performing the 'authenticate' step: " + body);
  ASSERT_NE(answer.error().response, nullptr);
  EXPECT_EQ(answer.error().response->StatusCode, 400);
  ASSERT_TRUE(answer.error().response->RawResult);
  EXPECT_EQ(std::string(answer.error().response->RawResult->begin(), answer.error().response->RawResult->end()), body);
  EXPECT_EQ(server.Requests().size(), 2u);  // the service itself was never called
}

TEST(IamTokenErrors, AnswersWithoutAUsableTokenAreReported) {
  struct Case {
    const char* name;
    Reply reply;
    std::string error;
  };
  // The rows with status 200 share one message, whatever is wrong with the body. A refusal without
  // a body falls back to the status text.
  const std::vector<Case> cases = {
      {"200 that is not JSON", Reply::With(200, "text/html", "<html>ok</html>"),
       "Error while trying to get access token"},
      {"200 without access_token", Reply::Json(200, R"({"expires_in":3600})"),
       "Error while trying to get access token"},
      {"200 with a token of the wrong type", Reply::Json(200, R"({"access_token":7})"),
       "Error while trying to get access token"},
      {"refusal with an empty body", Reply::With(403, "", ""), "Forbidden"},
  };
  for (const auto& c : cases) {
    FakeServer server;
    server.On("POST", "/token", c.reply);
    IamAuthenticator auth({.ApiKey = "k", .URL = server.URL() + "/token"});
    core::Request request = NewRequest();
    auto result = auth.Authenticate(request);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message, c.error) << c.name;
    // A failed call must leave the request without the header, not with a Bearer prefix and no
    // token.
    EXPECT_FALSE(request.HasHeader("Authorization")) << c.name;
  }
}

TEST(IamTokenErrors, UnreachableEndpointAndBadURLAreReported) {
  IamAuthenticator unreachable({.ApiKey = "k", .URL = "http://127.0.0.1:1/token"});
  core::Request request = NewRequest();
  auto result = unreachable.Authenticate(request);
  ASSERT_FALSE(result);
  // The text comes from the failed connection and may differ between systems, so it only has to be
  // there.
  EXPECT_FALSE(result.error().message.empty());

  // The space in the host makes the URL unparsable. Only the start of the message is compared,
  // since the rest is the parser's own wording.
  IamAuthenticator badURL({.ApiKey = "k", .URL = "http://a b/token"});
  result = badURL.Authenticate(request);
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().message, StartsWith("There was an error parsing the service URL: "));
}

TEST(IamAuthenticatorFromMap, ReadsTheConfigurationKeys) {
  EXPECT_EQ(core::newIamAuthenticatorFromMap(nullptr).error().message, "The 'properties' map cannot be nil.");
  // The flag is spelled with a capital T to show that this form is read as true.
  const core::ServiceProperties props = {{"APIKEY", "k"},
                                         {"AUTH_URL", "https://x/t"},
                                         {"CLIENT_ID", "i"},
                                         {"CLIENT_SECRET", "s"},
                                         {"AUTH_DISABLE_SSL", "True"}};
  auto auth = core::newIamAuthenticatorFromMap(&props);
  ASSERT_TRUE(auth);
  const auto& o = (*auth)->GetOptions();
  EXPECT_EQ(o.ApiKey, "k");
  EXPECT_EQ(o.URL, "https://x/t");
  EXPECT_EQ(o.ClientId, "i");
  EXPECT_EQ(o.ClientSecret, "s");
  EXPECT_TRUE(o.DisableSSLVerification);
  EXPECT_EQ((*auth)->AuthenticationType(), "iam");
  // The factory validates what it read, so an absent key is refused here with the same text that
  // Validate gives.
  const core::ServiceProperties noKey = {{"AUTH_URL", "https://x/t"}};
  EXPECT_EQ(core::newIamAuthenticatorFromMap(&noKey).error().message,
            "The ApiKey property is required but was not specified.");
}

}  // namespace
}  // namespace vexa::client_tests
