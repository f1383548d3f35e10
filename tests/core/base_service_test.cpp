#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base_service.h"
#include "core/noauth_authenticator.h"
#include "core/request_builder.h"
#include "platform/json/document.h"
#include "scoped_test_env.h"
#include "support/fake_server.h"
#include "support/temp_dir.h"
#include "support/tree_values.h"

namespace vexa::core {
namespace {

// The parsed answer in the response's Result as compact JSON text.
std::string documentText(const vexa::core::ResultValue& result) {
  // get_if gives null for another alternative, and the pointer inside may itself be empty, so both
  // are checked before the tree is read. A document holding JSON null still prints as null, which
  // keeps it apart from a missing one.
  const auto* document = std::get_if<vexa::core::JsonDocument>(&result);
  return document != nullptr && *document ? vexa::platform::json::WriteCompact((*document)->root()) : "(no document)";
}

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using vexa::testing::FakeServer;
using vexa::testing::Reply;

std::string text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Adds a header, or fails the way a token authenticator does.
class ScriptedAuthenticator final : public Authenticator {
 public:
  // Read afresh on each Authenticate call, so a test that keeps the shared pointer can change the
  // outcome between two requests of the same service.
  std::optional<CallError> failure;
  bool valid = true;
  std::string AuthenticationType() const override { return "scripted"; }
  CallResult<void> Authenticate(Request& request) override {
    if (failure) return std::unexpected(*failure);
    request.SetHeader("Authorization", "Bearer token-1");
    return {};
  }
  Result<void> Validate() const override {
    if (!valid) return Fail("The APIKEY property is required but was not specified.");
    return {};
  }
};

// Goes through NewBaseService so that the URL and the authenticator pass its checks. The default
// argument is evaluated on each call, so services made without an authenticator don't share one.
BaseService newService(const std::string& url,
                       std::shared_ptr<Authenticator> auth = std::make_shared<NoAuthAuthenticator>()) {
  auto options = std::make_shared<ServiceOptions>();
  options->URL = url;
  options->Authenticator = std::move(auth);
  auto service = BaseService::NewBaseService(options);
  // The text after << is evaluated only when the expectation fails, which matters because error()
  // may be called only on a result without a value.
  EXPECT_TRUE(service.has_value()) << service.error().Text();
  return std::move(*service);
}

Request build(RequestBuilder& builder) {
  auto request = builder.Build();
  EXPECT_TRUE(request.has_value()) << request.error().Text();
  // EXPECT_TRUE records a failure but doesn't leave the function, so an empty Request is returned
  // rather than reading a result that has no value.
  return request ? std::move(*request) : Request{};
}

// The path is one segment without a leading slash, because the builder puts a slash between the
// service URL and the segment: v1/x reaches the server as /v1/x, the form under which replies are
// registered.
Request get(const std::string& serviceURL, const std::string& path) {
  RequestBuilder builder("GET");
  EXPECT_TRUE(builder.ConstructHTTPURL(serviceURL, {path}).has_value());
  return build(builder);
}

TEST(BaseServiceErrors, ClassifyTheAnswerAndExtractTheMessage) {
  struct Case {
    const char* name;
    int status;
    std::string contentType;
    std::string body;
    std::string message;
    bool decoded;  // Result holds the decoded object; otherwise a non-empty body is RawResult
  };
  // The message comes from the first usable source: the errors list, then error, message and
  // errorMessage, and last the standard text of the status. For
  // {"errorMessage":"em","message":"m","error":"e"} that gives e. A readable errors list ends the
  // search even if its first entry has no message, so {"errors":[{"code":3}]} gives an empty text,
  // whereas an empty, null or ill-typed list is passed over. Status 599 has no standard text, so
  // the message is empty.
  const std::vector<Case> cases = {
      {"empty 404", 404, "", "", "Not Found", false},
      {"errors list", 400, "application/json; charset=utf-8",
       R"({"errors":[{"message":"bad flow"},{"message":"second"}],"message":"other"})", "bad flow", true},
      {"first error without message", 400, "application/json", R"({"errors":[{"code":3}]})", "", true},
      {"empty errors list falls through", 400, "application/json", R"({"errors":[],"error":"from error"})",
       "from error", true},
      {"null errors list falls through", 400, "application/json", R"({"errors":null,"message":"from message"})",
       "from message", true},
      {"errors that do not read as records fall through", 400, "application/json",
       R"({"errors":[{"message":7}],"message":"m"})", "m", true},
      {"error before message", 400, "application/json", R"({"errorMessage":"em","message":"m","error":"e"})", "e",
       true},
      {"message before errorMessage", 400, "application/json", R"({"errorMessage":"em","message":"m"})", "m", true},
      {"number under error passed over", 500, "application/json", R"({"error":5,"message":"boom"})", "boom", true},
      {"object under error and message passed over", 500, "application/json",
       R"({"error":{"x":1},"message":[],"errorMessage":"em"})", "em", true},
      {"nothing usable", 500, "application/json", R"({"other":1})", "Internal Server Error", true},
      {"percent signs stay", 409, "application/json", R"({"message":"100% sure %s %d"})", "100% sure %s %d", true},
      {"html page", 502, "text/html", "<html><body>down</body></html>", "Bad Gateway", false},
      {"JSON array", 400, "application/json", "[1,2]", "Bad Request", false},
      {"malformed JSON", 400, "application/json", "{\"message\":", "Bad Request", false},
      {"300 is an error", 300, "application/json", R"({"message":"choose"})", "choose", true},
      {"unknown code", 599, "", "", "", false},
  };
  for (const auto& c : cases) {
    FakeServer server;
    server.On("GET", "/v1/x", Reply::With(c.status, c.contentType, c.body));
    BaseService service = newService(server.URL());
    Request request = get(server.URL(), "v1/x");
    const auto result = service.Request(request, DecodeJSON{});
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().Text(), c.message) << c.name;
    const auto& response = result.error().response;
    ASSERT_NE(response, nullptr) << c.name;
    EXPECT_EQ(response->StatusCode, c.status) << c.name;
    // A body ends up in one place: decoded in Result, or as bytes in RawResult. The array [1,2] is
    // valid JSON but counts as not decoded, since an error answer is read as an object. With no
    // body, RawResult stays unset rather than holding an empty byte list.
    if (c.decoded) {
      ASSERT_NE(response->GetResultAsMap(), nullptr) << c.name;
      EXPECT_EQ(vexa::testing::TreeOf(*response->GetResultAsMap()), nlohmann::json::parse(c.body)) << c.name;
      EXPECT_FALSE(response->RawResult.has_value()) << c.name;
    } else {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(response->Result)) << c.name;
      if (c.body.empty()) {
        EXPECT_FALSE(response->RawResult.has_value()) << c.name;
      } else {
        ASSERT_TRUE(response->RawResult.has_value()) << c.name;
        EXPECT_EQ(text(*response->RawResult), c.body) << c.name;
      }
    }
  }
}

TEST(BaseServiceSuccess, DecodesIntoEachKindOfTarget) {
  FakeServer server;
  // Registers a reply and hands back a new request for the same path. Each call must be followed
  // by one service.Request before the next, or replies and requests would no longer pair up.
  const auto serve = [&](int status, const std::string& type, const std::string& body) {
    server.On("GET", "/v1/x", Reply::With(status, type, body));
    return get(server.URL(), "v1/x");
  };
  BaseService service = newService(server.URL());

  Request request = serve(200, "application/json", R"({"a":[1,"x"]})");
  auto response = service.Request(request, DecodeJSON{});
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  EXPECT_EQ(documentText(response->Result), R"({"a":[1,"x"]})");
  EXPECT_FALSE(response->RawResult.has_value());

  // 299 is the last status treated as success, since 300 is an error in the test above. The
  // merge-patch type is decoded as JSON too, and DecodeJSON accepts an array, unlike
  // DecodeJSONObject.
  request = serve(299, "application/merge-patch+json", "[true]");
  response = service.Request(request, DecodeJSON{});
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  EXPECT_EQ(documentText(response->Result), "[true]");

  std::string body;
  request = serve(200, "text/plain", "hello");
  response = service.Request(request, &body);
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  EXPECT_EQ(body, "hello");
  EXPECT_EQ(text(std::get<Bytes>(response->Result)), "hello");

  body = "untouched";
  // The content type is not JSON, so DecodeJSON is not applied: the two bytes come back unchanged
  // in Result and the call still succeeds.
  request = serve(200, "application/octet-stream", std::string("\x01\x02", 2));
  response = service.Request(request, DecodeJSON{});
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  EXPECT_EQ(text(std::get<Bytes>(response->Result)), std::string("\x01\x02", 2));

  // The body is invalid JSON under a JSON content type, so the call can succeed only if a stream
  // target bypasses decoding and hands the bytes over as they are.
  Stream stream;
  request = serve(200, "application/json", "{not read as JSON}");
  response = service.Request(request, &stream);
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  ASSERT_NE(stream, nullptr);
  std::ostringstream read;
  read << stream->rdbuf();
  EXPECT_EQ(read.str(), "{not read as JSON}");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(response->Result)) << "the stream is the caller's alone";

  request = serve(204, "", "");
  response = service.Request(request);
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  EXPECT_EQ(response->StatusCode, 204);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(response->Result));
}

// A success status is not enough when the caller asked for JSON: a body that can't be decoded
// turns the 200 into an error. With an error status the same kind of body merely falls back to the
// status text.
TEST(BaseServiceSuccess, JsonThatDoesNotDecodeIsAnError) {
  struct Case {
    ResultTarget target;
    std::string body;
    std::string message;
  };
  const std::vector<Case> cases = {
      {DecodeJSON{}, "", "An error occurred while unmarshalling the response body: unexpected end of JSON input"},
      {DecodeJSON{}, "{\"a\":", "An error occurred while unmarshalling the response body: parse error"},
      {DecodeJSONObject{}, "", "An error occurred while unmarshalling the response body: unexpected end of JSON input"},
      // A holder of named properties takes no other kind of value.
      {DecodeJSONObject{}, "[1,2]",
       "An error occurred while unmarshalling the response body: expected a JSON object but found array"},
      {DecodeJSONObject{}, "\"hi\"",
       "An error occurred while unmarshalling the response body: expected a JSON object but found string"},
      // The exact bytes stay, blanks included, whether the text parses or not.
      {DecodeJSONObject{}, " \n[1, 2] ",
       "An error occurred while unmarshalling the response body: expected a JSON object but found array"},
      {DecodeJSONObject{}, "{\"a\": [1,", "An error occurred while unmarshalling the response body: "},
  };
  for (const auto& [target, body, message] : cases) {
    SCOPED_TRACE(body);
    FakeServer server;
    server.On("GET", "/v1/x", Reply::Json(200, body));
    BaseService service = newService(server.URL());
    Request request = get(server.URL(), "v1/x");
    const auto result = service.Request(request, target);
    ASSERT_FALSE(result.has_value()) << body;
    // Only the start is compared, because the parser's own detail may follow; the last row leaves
    // that detail open entirely.
    EXPECT_THAT(result.error().Text(), StartsWith(message));
    ASSERT_NE(result.error().response, nullptr);
    EXPECT_EQ(result.error().response->StatusCode, 200);
    ASSERT_TRUE(result.error().response->RawResult.has_value());
    // Compared byte for byte. In the row with blanks, the 9 bytes from the leading space to the
    // trailing one must survive, so RawResult can't be text written back from a parsed tree.
    EXPECT_EQ(text(*result.error().response->RawResult), body);
  }
}

TEST(BaseServiceSuccess, AnObjectHolderTakesAnObjectOrNull) {
  for (const std::string body : {R"({"a":[1]})", "null"}) {
    FakeServer server;
    server.On("GET", "/v1/x", Reply::Json(200, body));
    BaseService service = newService(server.URL());
    Request request = get(server.URL(), "v1/x");
    const auto result = service.Request(request, DecodeJSONObject{});
    ASSERT_TRUE(result.has_value()) << result.error().Text();
    // For the body null this needs a document that holds null. A missing document would print as
    // "(no document)" and fail.
    EXPECT_EQ(documentText(result->Result), nlohmann::json::parse(body).dump());
    EXPECT_FALSE(result->RawResult.has_value());
  }
}

TEST(BaseServiceSuccess, ABodyCutShortIsAReadError) {
  FakeServer server;
  Reply reply = Reply::Json(200, R"({"a":"0123456789"})");
  // The body is 18 bytes long and the reply is cut after 5, so reading fails before decoding can
  // matter. The error must therefore name the reading step, yet still carry the response, because
  // the status had already arrived.
  reply.cutAfter = 5;
  server.On("GET", "/v1/x", reply);
  BaseService service = newService(server.URL());
  Request request = get(server.URL(), "v1/x");
  const auto result = service.Request(request, DecodeJSON{});
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error().Text(), StartsWith("An error occurred while reading the response body: "));
  ASSERT_NE(result.error().response, nullptr);
  EXPECT_EQ(result.error().response->StatusCode, 200);
}

TEST(BaseServiceTransport, FailuresComeWithoutResponse) {
  FakeServer server;
  Reply closed;
  closed.closeWithoutReply = true;
  server.On("GET", "/v1/closed", closed);
  BaseService service = newService(server.URL());
  Request request = get(server.URL(), "v1/closed");
  const auto result = service.Request(request, DecodeJSON{});
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error().Text(), HasSubstr("/v1/closed\": "));
  // No status was received, so there is no response to attach. This null pointer is how a caller
  // tells a transport failure from an HTTP error.
  EXPECT_EQ(result.error().response, nullptr);
}

TEST(BaseServiceTransport, AStalledServerEndsTheCallAtTheTimeLimit) {
  FakeServer server;
  Reply reply = Reply::Json(200, "{}");
  reply.delay = std::chrono::seconds(20);  // the server's stop ends the wait
  server.On("GET", "/v1/slow", reply);
  BaseService service = newService(server.URL());
  service.SetHTTPClient(platform::http::NewCurlTransport({.timeout = std::chrono::milliseconds(300)}));
  Request request = get(server.URL(), "v1/slow");
  const auto result = service.Request(request, DecodeJSON{});
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error().Text(), HasSubstr("timed out"));
  EXPECT_EQ(result.error().response, nullptr);
}

TEST(BaseServiceHeaders, AddsDefaultsUserAgentAndAuthentication) {
  FakeServer server;
  server.On("GET", "/v1/x", Reply::Json(200, "{}"));
  server.On("GET", "/v1/x", Reply::Json(200, "{}"));
  BaseService service = newService(server.URL(), std::make_shared<ScriptedAuthenticator>());
  // A list of values is joined with nothing between: {"a", "b"} goes out as the single value ab.
  // The name is set as x-default and looked up below as X-Default.
  service.SetDefaultHeaders({{"x-default", {"a", "b"}}, {"X-Other", {"c"}}});

  Request plain = get(server.URL(), "v1/x");
  ASSERT_TRUE(service.Request(plain).has_value());
  RequestBuilder builder("GET");
  ASSERT_TRUE(builder.ConstructHTTPURL(server.URL(), {"v1/x"}).has_value());
  // A User-Agent already on the request takes precedence over the service's, and ElementsAre below
  // also requires that no second value is added.
  builder.AddHeader("User-Agent", "mine/1.0");
  Request own = build(builder);
  ASSERT_TRUE(service.Request(own).has_value());

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(requests[0].HeaderValues("User-Agent"), ElementsAre(buildUserAgent()));
  EXPECT_THAT(requests[1].HeaderValues("User-Agent"), ElementsAre("mine/1.0"));
  for (const auto& seen : requests) {
    EXPECT_THAT(seen.HeaderValues("X-Default"), ElementsAre("ab"));
    EXPECT_THAT(seen.HeaderValues("X-Other"), ElementsAre("c"));
    EXPECT_EQ(seen.Header("Authorization"), "Bearer token-1");
  }

  service.SetUserAgent("custom");
  EXPECT_EQ(service.UserAgent, "custom");
  // An empty text does not clear the value but brings the built-in one back.
  service.SetUserAgent("");
  EXPECT_EQ(service.UserAgent, buildUserAgent());
}

// A line break inside a value would let it start another header, here X-Injected, so the request
// is refused before it reaches the server. The message names the header but does not repeat its
// value.
TEST(BaseServiceHeaders, RefusesHeaderValuesWithLineBreaks) {
  FakeServer server;
  BaseService service = newService(server.URL());
  service.SetDefaultHeaders({{"X-From-Config", {"v\r\nX-Injected: yes"}}});
  Request request = get(server.URL(), "v1/x");
  const auto result = service.Request(request);
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error().Text(), HasSubstr("X-From-Config"));
  EXPECT_THAT(result.error().Text(), ::testing::Not(HasSubstr("Injected")));
  EXPECT_THAT(server.Requests(), IsEmpty());
}

TEST(BaseServiceAuthentication, FailuresCarryTheTokenServersAnswerOnlyWhenThereIsOne) {
  FakeServer server;
  auto auth = std::make_shared<ScriptedAuthenticator>();
  BaseService service = newService(server.URL(), auth);

  auto tokenAnswer = std::make_shared<DetailedResponse>();
  tokenAnswer->StatusCode = 400;
  auth->failure = NewAuthenticationError(tokenAnswer, vexa::Error("Provided API key could not be found."));
  ASSERT_TRUE(auth->failure->IsAuthenticationError());
  Request request = get(server.URL(), "v1/x");
  auto result = service.Request(request);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Text(),
            "An error occurred while performing the 'authenticate' step: Provided API key could "
            "not be found.");
  // Compares pointers: the caller gets the very response object the authenticator supplied, not a
  // copy.
  EXPECT_EQ(result.error().response, tokenAnswer);

  // This error holds the same response but is not marked as an authentication error, so the
  // service drops the response instead of passing it on.
  auth->failure = CallError("no network", tokenAnswer);  // not an authentication error
  request = get(server.URL(), "v1/x");
  result = service.Request(request);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().response, nullptr);

  // Options can change after construction, so the authenticator that NewBaseService checked may be
  // gone by the time of a call. Request checks for it again and reports the same text as
  // construction does.
  service.Options->Authenticator = nullptr;
  request = get(server.URL(), "v1/x");
  result = service.Request(request);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Text(), "Authentication information was not properly configured.");
  EXPECT_THAT(server.Requests(), IsEmpty());
}

TEST(BaseServiceConstruction, RefusesBadUrlsAndAuthenticators) {
  const std::string badUrl = "The URL property is invalid. Please remove any surrounding {, }, or \" characters.";
  struct Case {
    const char* name;
    std::string url;
    std::shared_ptr<Authenticator> auth;
    std::string message;
  };
  auto invalid = std::make_shared<ScriptedAuthenticator>();
  invalid->valid = false;
  // The rows pin the order of the checks: the URL first, then the authenticator. "{x" without an
  // authenticator reports the URL. The last row has an empty URL, which passes the first check, so
  // that Validate is reached.
  const std::vector<Case> cases = {
      {"braces", "{https://h}", std::make_shared<NoAuthAuthenticator>(), badUrl},
      {"trailing quote", "https://h\"", std::make_shared<NoAuthAuthenticator>(), badUrl},
      {"bad URL checked before the authenticator", "{x", nullptr, badUrl},
      {"no authenticator", "https://h", nullptr, "Authentication information was not properly configured."},
      {"invalid authenticator", "", invalid, "The APIKEY property is required but was not specified."},
  };
  for (const auto& c : cases) {
    auto options = std::make_shared<ServiceOptions>();
    options->URL = c.url;
    options->Authenticator = c.auth;
    const auto service = BaseService::NewBaseService(options);
    ASSERT_FALSE(service.has_value()) << c.name;
    EXPECT_EQ(service.error().Text(), c.message) << c.name;
  }

  auto options = std::make_shared<ServiceOptions>();
  options->Authenticator = std::make_shared<NoAuthAuthenticator>();
  auto service = BaseService::NewBaseService(options);
  ASSERT_TRUE(service.has_value()) << "an empty URL is accepted";
  ASSERT_TRUE(service->SetServiceURL("https://h/api").has_value());
  EXPECT_EQ(options->URL, "https://h/api");  // written back into the caller's options
  // A refused URL must leave the one in force untouched, as the last expectation confirms.
  const auto refused = service->SetURL("{https://other}");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Text(), badUrl);
  EXPECT_EQ(service->GetServiceURL(), "https://h/api");
}

class ConfiguredHttps : public ::testing::Test {
 protected:
  // googletest does not run the test body after a skip in SetUp, so the tests themselves need no
  // check for TLS.
  void SetUp() override {
    if (!FakeServer::SupportsTls()) GTEST_SKIP() << "no HTTPS fake server in this build";
  }
  ConfiguredHttps() : cwd_(work_.Path()) {
    // HOME points into the temporary directory and the other two variables are cleared, so that
    // settings of whoever runs the tests can't take part in ConfigureService.
    env_.Set("HOME", work_.Path()).Unset("ORVANE_CREDENTIALS_FILE").Unset("VCAP_SERVICES");
    server_.On("GET", "/v1/x", Reply::Json(200, R"({"ok":true})"));
  }
  CallResult<DetailedResponse> call(const std::string& disableSsl) {
    // Inside vexa::core a plain testing:: finds a namespace within vexa, which is why googletest's
    // own names need a leading ::. The object lives until call returns, so it covers both
    // ConfigureService and the request.
    testing::ScopedEnv local;
    local.Set("TEST_SERVICE_URL", server_.URL()).Set("TEST_SERVICE_DISABLE_SSL", disableSsl);
    // Starts from a host under .invalid, a reserved name that does not resolve, so a request can
    // succeed only if ConfigureService replaced the URL. The service name test-service corresponds
    // to the variable prefix TEST_SERVICE_.
    BaseService service = newService("https://configured.invalid");
    if (auto ok = service.ConfigureService("test-service"); !ok) {
      ADD_FAILURE() << ok.error().Text();
    }
    EXPECT_EQ(service.GetServiceURL(), server_.URL());
    Request request = get(service.GetServiceURL(), "v1/x");
    return service.Request(request, DecodeJSON{});
  }

  // Declaration order matters: cwd_ is initialised from work_.Path(), so work_ must come first.
  // Destruction runs the other way, so cwd_ goes before the directory it was given.
  vexa::testing::TempDir work_;
  testing::ScopedCwd cwd_;
  testing::ScopedEnv env_;
  FakeServer server_{FakeServer::Scheme::kHttps};
};

TEST_F(ConfiguredHttps, VerificationOnRefusesTheSelfSignedCertificate) {
  for (const std::string value : {"yes", "false", ""}) {
    const auto result = call(value);
    ASSERT_FALSE(result.has_value()) << value;
    EXPECT_THAT(result.error().Text(),
                StartsWith(std::string(ERRORMSG_SSL_VERIFICATION_FAILED) + "\nGET \"" + server_.URL() + "/v1/x\": "));
    EXPECT_EQ(result.error().response, nullptr);
  }
  EXPECT_THAT(server_.Requests(), IsEmpty());
  // The certificate is turned down before an HTTP request arrives, so the fixture's reply is still
  // waiting after three calls. ElementsAre requires this to be the only problem.
  EXPECT_THAT(server_.TakeProblems(), ElementsAre("reply never used: GET /v1/x"));
}

TEST_F(ConfiguredHttps, DisableSslTrueLetsTheCallSucceed) {
  const auto result = call("TRUE");
  ASSERT_TRUE(result.has_value()) << result.error().Text();
  EXPECT_EQ(documentText(result->Result), R"({"ok":true})");
}

// A run with certificate checks off must say what turned them off, and nothing else may.
TEST(BaseServiceConfiguration, SaysWhatTurnedCertificateChecksOff) {
  struct Case {
    const char* name;
    std::string fileLine;                    // a line of the credentials file, when there is one
    std::map<std::string, std::string> env;  // the service's variables
    std::optional<std::string> expected;     // the start of CertificateChecksOffBy()
  };
  // The credentials file hides the environment: with false in the file and true in the variable,
  // the checks stay on. A service binding in VCAP_SERVICES has a disable_ssl entry that is not
  // honoured, so nothing is reported for it.
  const std::vector<Case> cases = {
      {"nothing set", "", {}, std::nullopt},
      {"environment", "", {{"TEST_SERVICE_DISABLE_SSL", "TRUE"}}, "TEST_SERVICE_DISABLE_SSL=TRUE in the environment"},
      {"environment, not a true text", "", {{"TEST_SERVICE_DISABLE_SSL", "yes"}}, std::nullopt},
      {"credentials file", "TEST_SERVICE_DISABLE_SSL=1", {}, "TEST_SERVICE_DISABLE_SSL=1 in the credentials file "},
      {"the file wins over the environment",
       "TEST_SERVICE_DISABLE_SSL=false",
       {{"TEST_SERVICE_DISABLE_SSL", "true"}},
       std::nullopt},
      {"a service binding has no such setting",
       "",
       {{"VCAP_SERVICES", R"({"test-service":[{"name":"test-service","credentials":{"url":"https://h",)"
                          R"("disable_ssl":"true"}}]})"}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vexa::testing::TempDir work;
    testing::ScopedCwd cwd(work.Path());
    testing::ScopedEnv env;
    // Clearing comes before the row's own variables are applied. In the reverse order it would
    // wipe VCAP_SERVICES and TEST_SERVICE_DISABLE_SSL just after the row had set them.
    env.Set("HOME", work.Path())
        .Unset("ORVANE_CREDENTIALS_FILE")
        .Unset("VCAP_SERVICES")
        .Unset("TEST_SERVICE_DISABLE_SSL");
    for (const auto& [name, value] : c.env) env.Set(name, value);
    std::string file;
    // The file goes into the directory that is both HOME and the working directory. Rows without a
    // file leave this text empty, which the last check uses to tell them apart.
    if (!c.fileLine.empty()) file = work.Write("orvane-credentials.env", c.fileLine + "\n");
    BaseService service = newService("https://h");
    ASSERT_TRUE(service.ConfigureService("test-service").has_value());
    if (!c.expected) {
      EXPECT_EQ(service.CertificateChecksOffBy(), std::nullopt);
      continue;
    }
    ASSERT_TRUE(service.CertificateChecksOffBy().has_value());
    EXPECT_THAT(*service.CertificateChecksOffBy(), StartsWith(*c.expected));
    if (!file.empty()) {
      EXPECT_THAT(*service.CertificateChecksOffBy(), HasSubstr("orvane-credentials.env"));
    }
  }
}

TEST(BaseServiceConfiguration, TheServiceNameIsRequired) {
  BaseService service = newService("https://h");
  const auto result = service.ConfigureService("");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Text(), "serviceName was not specified");
  // ParseBoolText accepts certain spellings rather than ignoring case: true, TRUE and True count,
  // tRUE does not. Text it does not know gives false instead of an error, so a misspelt SSL
  // setting leaves the checks on.
  for (const auto& [in, out] : std::vector<std::pair<std::string, bool>>{{"1", true},
                                                                         {"t", true},
                                                                         {"T", true},
                                                                         {"true", true},
                                                                         {"TRUE", true},
                                                                         {"True", true},
                                                                         {"yes", false},
                                                                         {"tRUE", false},
                                                                         {"0", false},
                                                                         {"", false}}) {
    EXPECT_EQ(ParseBoolText(in), out) << in;
  }
}

}  // namespace
}  // namespace vexa::core
