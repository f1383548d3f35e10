// The IAM and UAA token clients against the recording fake server: the requests they send, the
// answers they decode and the typed errors of refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sdk/cirrane/authentication/iam/iam.h"
#include "sdk/cirrane/authentication/uaa/uaa.h"
#include "sdk/i18n/i18n.h"
#include "support/fake_server.h"

namespace vexa::sdk::cirrane::authentication {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using vexa::testing::FakeServer;
using vexa::testing::Reply;

// Tests the token request on its own first and then both clients against canned replies. A
// TokenRequest gathers a grant type, parameters and response types, and SetValue() writes them
// into a form; the client adds its own fields and the Basic authorization, then posts the form.
// The answer is either decoded into a token or mapped to a TokenError, whose concrete kind is
// queried with As<>(). Replies must be registered before the client sends. This constant is used
// both in the configuration and in the check that error texts do not contain it.
constexpr const char* kSecret = "s3cr3t-value";

// The two credential pairs travel differently: host-cli and its secret go into the Basic
// authorization header, while uaa-cli and uaa-secret become form fields when a UAA token is
// requested as well.
iam::Config iamConfig(const std::string& url) {
  return iam::Config{url, "", "host-cli", kSecret, "uaa-cli", "uaa-secret"};
}

TEST(TokenRequest, SetValueWritesGrantResponseTypesAndLastParameterValues) {
  TokenRequest request("password");
  // Setting username twice leaves "b", since a parameter has one value and the later call replaces
  // the earlier. The response types end up as one value joined by a comma.
  request.SetTokenParam("username", "a").SetTokenParam("username", "b").SetResponseType({"cloud_iam", "uaa"});
  request.WithOption([](TokenRequest& r) { r.SetTokenParam("password", "p w"); });
  // The form is not empty at the start, to show the merge: grant_type "old" is overwritten with
  // "password", while "extra", which the request does not know, stays.
  common::rest::Values form{{"grant_type", {"old"}}, {"extra", {"kept"}}};
  request.SetValue(form);
  EXPECT_EQ(form, (common::rest::Values{{"extra", {"kept"}},
                                        {"grant_type", {"password"}},
                                        {"password", {"p w"}},
                                        {"response_type", {"cloud_iam,uaa"}},
                                        {"username", {"b"}}}));
  EXPECT_EQ(request.GrantType(), "password");

  TokenRequest none("x");
  common::rest::Values empty;
  none.SetValue(empty);
  // The response_type key is written even when no type was set, with an empty string as its value.
  // The request bodies expected further down depend on this.
  EXPECT_EQ(empty.at("response_type"), std::vector<std::string>{""});
}

TEST(TokenRequest, RefreshRequestAppliesOptionsInOrder) {
  // The options run after the refresh token "RT" has been stored, which is why the first option
  // can replace it with "first". The second then adds a parameter of its own.
  auto request = iam::RefreshTokenRequest("RT", {[](TokenRequest& r) { r.SetTokenParam("refresh_token", "first"); },
                                                 [](TokenRequest& r) { r.SetTokenParam("a", "1"); }});
  EXPECT_EQ(request.GrantType(), "refresh_token");
  // Params() holds just the parameters; the grant type is kept apart and read through GrantType().
  EXPECT_EQ(request.Params(), (common::rest::Values{{"a", {"1"}}, {"refresh_token", {"first"}}}));
}

TEST(TokenRequest, BasicAuthorizationEncodesUserAndPassword) {
  struct Case {
    // The value is the Base64 form of user, colon and password, and the colon is there even when
    // both are empty. The cases cover the padding: "cf:" has three bytes and needs none, "ab:cd"
    // has five and ends in one "=", and ":" alone has one and ends in two.
    std::string user, password, want;
  } cases[] = {{"cf", "", "Basic Y2Y6"},
               {"host-cli", "s3cr3t", "Basic aG9zdC1jbGk6czNjcjN0"},
               {"ab", "cd", "Basic YWI6Y2Q="},
               {"", "", "Basic Og=="}};
  for (const auto& c : cases) EXPECT_EQ(BasicAuthorization(c.user, c.password), c.want) << c.user;
}

TEST(IAMClient, RefreshRequestIsAFormPostWithBasicAuthentication) {
  FakeServer server;
  server.On("POST", "/identity/token",
            Reply::Json(200,
                        R"({"access_token":"AT","refresh_token":"RT2","token_type":"Bearer","scope":"openid",
                                "expiration":1700000000,"uaa_token":"U","uaa_refresh_token":"UR",
                                "varn_user_id":-42,"varn_token":"V","unknown":[1]})"));
  auto client = iam::NewClient(iamConfig(server.URL()), {});
  // With no token endpoint configured, the client appends /identity/token to the base address. The
  // reply also has a field named "unknown" holding an array, which the decoder has to skip without
  // failing.
  auto token = client->GetToken(iam::RefreshTokenRequest("RT"));
  ASSERT_TRUE(token.has_value()) << token.error().Text();
  EXPECT_EQ(token->AccessToken, "AT");
  EXPECT_EQ(token->RefreshToken, "RT2");
  EXPECT_EQ(token->TokenType, "Bearer");
  EXPECT_EQ(token->Scope, "openid");
  EXPECT_EQ(token->Expiry.Seconds, 1700000000);
  EXPECT_EQ(token->UAAToken, "U");
  EXPECT_EQ(token->UAARefreshToken, "UR");
  // The negative number checks that the id is decoded as a signed integer.
  EXPECT_EQ(token->VarnUserID, -42);
  EXPECT_EQ(token->VarnToken, "V");

  const auto sent = server.OnlyRequest();
  // The fields are sorted by name. The UAA client pair is missing because cloud_iam is the sole
  // response type here; compare the test below, where uaa is asked for too.
  EXPECT_EQ(sent.body, "grant_type=refresh_token&refresh_token=RT&response_type=cloud_iam");
  EXPECT_EQ(sent.Header("Authorization"), BasicAuthorization("host-cli", kSecret));
  EXPECT_EQ(sent.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(sent.Header("Accept"), "application/json");
}

TEST(IAMClient, ResponseTypesAndTokenEndpoint) {
  FakeServer server;
  server.On("POST", "/custom/token", Reply::Json(200, R"({"access_token":"AT"})"));
  auto config = iamConfig(server.URL());
  // A configured endpoint is a complete address and replaces the default path instead of being
  // appended to the base address.
  config.TokenEndpoint = server.URL() + "/custom/token";
  auto client = iam::NewClient(config, {});
  TokenRequest request("password");
  request.SetResponseType({"cloud_iam", "uaa"});
  ASSERT_TRUE(client->GetToken(request).has_value());
  // Asking for uaa adds uaa_client_id and uaa_client_secret to the form. The comma between the
  // response types is escaped as %2C.
  EXPECT_EQ(server.OnlyRequest().body,
            "grant_type=password&response_type=cloud_iam%2Cuaa&uaa_client_id=uaa-cli&uaa_client_"
            "secret=uaa-secret");
}

TEST(IAMClient, EndpointDescriptionAndSecondFactor) {
  FakeServer server;
  server.On("GET", "/identity/.well-known/openid-configuration",
            Reply::Json(200, R"({"authorization_endpoint":"A","token_endpoint":"T","passcode_endpoint":"P"})"));
  server.On("POST", "/identity/initiate_varn_2fa", Reply::Json(200, R"({"authenticationToken":"auth-1"})"));
  auto client = iam::NewClient(iamConfig(server.URL()), {});
  auto endpoint = client->GetEndpoint();
  ASSERT_TRUE(endpoint.has_value()) << endpoint.error().Text();
  EXPECT_EQ(endpoint->AuthURL, "A");
  EXPECT_EQ(endpoint->TokenURL, "T");
  EXPECT_EQ(endpoint->PasscodeURL, "P");

  TokenRequest request("urn:varn:2fa");
  request.SetTokenParam("phone", "1");
  auto started = client->InitiateVarnPhoneFactor(request);
  ASSERT_TRUE(started.has_value()) << started.error().Text();
  EXPECT_EQ(*started, "auth-1");
  // The two calls are recorded in the order they were made, so index 0 is the endpoint query and
  // index 1 the second factor.
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The endpoint description is fetched without credentials, unlike the second-factor request,
  // which carries the Basic header.
  EXPECT_FALSE(requests[0].HasHeader("Authorization"));
  // The colons of the grant type become %3A, and the empty response_type is sent although no type
  // was set.
  EXPECT_EQ(requests[1].body, "grant_type=urn%3Avarn%3A2fa&phone=1&response_type=");
  EXPECT_EQ(requests[1].Header("Authorization"), BasicAuthorization("host-cli", kSecret));
}

TEST(IAMClient, RefusalsBecomeTypedErrors) {
  // Held as a std::string so that it can be joined with the raw literals of the cases; two
  // literals could not be added with "+".
  const std::string prefix = iam::kErrorCodePrefix;
  struct Case {
    const char* name;
    int status;
    std::string body;
    // As<>() yields null when the error is of another kind, so comparing with null is the type
    // test.
    std::function<bool(const TokenError&)> isKind;
    // The text shows which field wins. For external authentication it is the code and error inside
    // "requirements", not the outer message "m". For an invalid token it is errorDetails, and for
    // the expired refresh token, where errorDetails is empty, it is errorMessage.
    std::string want;
  } cases[] = {
      {"external authentication", 400,
       R"({"errorCode":")" + prefix + R"(NIM0400E","errorMessage":"m","requirements":{"code":"R1","error":"use 2fa"}})",
       [](const TokenError& e) { return e.As<ExternalAuthenticationError>() != nullptr; },
       "External authentication failed. Error code: R1, message: use 2fa"},
      {"invalid token, details", 400,
       R"({"errorCode":")" + prefix + R"(NIM0407E","errorMessage":"m","errorDetails":"expired signature"})",
       [](const TokenError& e) { return e.As<InvalidTokenError>() != nullptr; }, "Invalid token: expired signature"},
      {"refresh token expired, no details", 400,
       R"({"errorCode":")" + prefix + R"(NIM0408E","errorMessage":"refresh token expired","errorDetails":""})",
       [](const TokenError& e) { return e.As<RefreshTokenExpiryError>() != nullptr; }, "refresh token expired"},
      {"another code", 503, R"({"errorCode":"XXNIM0999E","errorMessage":"busy"})",
       [](const TokenError& e) {
         // The pointer has to be checked before StatusCode is read, because it is null for any
         // other kind of error.
         const auto* server = e.As<ServerError>();
         return server != nullptr && server->StatusCode == 503;
       },
       "Remote server error. Status code: 503, error code: XXNIM0999E, message: busy"},
      {"a code of another length", 400, R"({"errorCode":"NIM0408E","errorMessage":"short"})",
       [](const TokenError& e) { return e.As<ServerError>() != nullptr; },
       "Remote server error. Status code: 400, error code: NIM0408E, message: short"},
      {"not json", 502, "<html>bad gateway</html>",
       [](const TokenError& e) { return e.As<common::rest::RestError>() != nullptr; },
       "Error response from server. Status code: 502; message: <html>bad gateway</html>"},
      {"no error code", 400, R"({"errorMessage":"m"})",
       [](const TokenError& e) { return e.As<common::rest::RestError>() != nullptr; },
       R"(Error response from server. Status code: 400; message: {"errorMessage":"m"})"},
  };
  for (const auto& c : cases) {
    FakeServer server;
    // Even the HTML body is labelled application/json, so the content type cannot give it away.
    // Bodies that do not parse, or that have no errorCode, stay plain REST errors with the body in
    // the text. NIM0408E without the prefix becomes a ServerError, so the code is compared as a
    // whole and not by its ending.
    server.On("POST", "/identity/token", Reply::With(c.status, "application/json", c.body));
    auto token = iam::NewClient(iamConfig(server.URL()), {})->GetToken(iam::RefreshTokenRequest("RT"));
    ASSERT_FALSE(token.has_value()) << c.name;
    EXPECT_TRUE(c.isKind(token.error())) << c.name;
    EXPECT_EQ(token.error().Text(), c.want) << c.name;
    EXPECT_THAT(token.error().Text(), Not(HasSubstr(kSecret)));
  }
}

TEST(IAMClient, AnswerThatDoesNotDecodeIsAnError) {
  struct Case {
    const char* body;
    // These answers have status 200, so decoding alone makes them fail. The text names the field
    // and the type that did not fit: 7 is no string for access_token, and 1.5 has a fraction that
    // an int64 expiration cannot hold. For "{" the check is limited to "parse error", as the rest
    // is the JSON library's own wording.
    std::string want;
  } cases[] = {
      {"", "empty response body"},
      {"[1]", "json: cannot unmarshal array into value of type Token"},
      {R"({"access_token":7})", "json: cannot unmarshal number into field Token.access_token of type string"},
      {R"({"expiration":1.5})", "json: cannot unmarshal number 1.5 into an int64 (field Token.expiration)"},
      {"{", "parse error"},
  };
  for (const auto& c : cases) {
    FakeServer server;
    server.On("POST", "/identity/token", Reply::Json(200, c.body));
    auto token = iam::NewClient(iamConfig(server.URL()), {})->GetToken(iam::RefreshTokenRequest("RT"));
    ASSERT_FALSE(token.has_value()) << c.body;
    EXPECT_THAT(token.error().Text(), HasSubstr(c.want)) << c.body;
  }
}

TEST(UAAClient, RefreshRequestAndAnswer) {
  FakeServer server;
  server.On("POST", "/oauth/token",
            Reply::Json(200, R"({"access_token":"UAT","refresh_token":"URT2","token_type":"bearer","scope":"s"})"));
  auto client = uaa::NewClient(uaa::Config{server.URL(), "cf", ""}, {});
  auto token = client->GetToken(uaa::RefreshTokenRequest("URT"));
  ASSERT_TRUE(token.has_value()) << token.error().Text();
  EXPECT_EQ(token->AccessToken, "UAT");
  EXPECT_EQ(token->RefreshToken, "URT2");
  EXPECT_EQ(token->TokenType, "bearer");
  EXPECT_EQ(token->Scope, "s");
  const auto sent = server.OnlyRequest();
  // Unlike the IAM form, this one has a scope field, and it is sent even when empty.
  EXPECT_EQ(sent.body, "grant_type=refresh_token&refresh_token=URT&response_type=uaa&scope=");
  // The password is empty, so this is the encoding of "cf:" with its trailing colon.
  EXPECT_EQ(sent.Header("Authorization"), "Basic Y2Y6");
}

TEST(UAAClient, ConnectAndDisconnectIAM) {
  FakeServer server;
  server.On("POST", "/oauth/token", Reply::Json(200, R"({"access_token":"UAT","token_type":"bearer"})"));
  // The body is deliberately not JSON: disconnecting has to succeed on the status alone, without
  // decoding the answer.
  server.On("POST", "/oauth/token/disconnect", Reply::With(200, "text/plain", "bye, not json"));
  auto client = uaa::NewClient(uaa::Config{server.URL(), "cf", ""}, {});
  auto connected = client->ConnectToIAM("iam-access");
  ASSERT_TRUE(connected.has_value()) << connected.error().Text();
  EXPECT_EQ(connected->AccessToken, "UAT");
  // The caller passes the whole authorization value, scheme included, and it is sent unchanged in
  // place of the Basic header. The request has no form body.
  ASSERT_TRUE(client->DisconnectIAM("bearer UAT").has_value());
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, "grant_type=iam_token&iam_token=iam-access&response_type=uaa&scope=");
  EXPECT_EQ(requests[1].Header("Authorization"), "bearer UAT");
  EXPECT_EQ(requests[1].body, "");
}

TEST(UAAClient, RefusalsBecomeTypedErrorsInTheUsersLanguage) {
  struct Case {
    int status;
    std::string body;
    // An empty German text means that the case is checked in English alone.
    std::string english, german;
  } cases[] = {
      {400, R"({"error":"invalid_grant","error_description":"stale"})", "Invalid grant type: stale",
       "Ungültiger Berechtigungstyp: stale"},
      {401, R"({"error":"invalid_token","error_description":"bad sig"})", "Invalid token: bad sig", ""},
      {500, R"({"error":"server_error","error_description":"oops"})",
       "Remote server error. Status code: 500, error code: server_error, message: oops",
       "Fehler auf dem fernen Server. Statuscode: 500, Fehlercode: server_error, Nachricht: oops"},
      {400, R"({"error_description":"no code"})",
       R"(Error response from server. Status code: 400; message: {"error_description":"no code"})", ""},
  };
  for (const auto& c : cases) {
    FakeServer server;
    server.On("POST", "/oauth/token", Reply::Json(c.status, c.body));
    auto token = uaa::NewClient(uaa::Config{server.URL(), "cf", ""}, {})->GetToken(uaa::RefreshTokenRequest("URT"));
    ASSERT_FALSE(token.has_value()) << c.body;
    // This relies on English being the active language when a case begins, which is why the block
    // below switches back.
    EXPECT_EQ(token.error().Text(), c.english);
    if (!c.german.empty()) {
      // The error already exists when the language changes, so a German result proves that the
      // text is translated on the call to Text() and not when the error is created.
      i18n::SetT(i18n::Tfunc({"de_DE"}).value());
      const std::string german = token.error().Text();
      // SetT() changes a setting shared by the whole process. English is restored before the
      // comparison, with the German text already saved, so later cases and tests are not affected.
      i18n::SetT(i18n::Tfunc({"en_US"}).value());
      EXPECT_EQ(german, c.german);
    }
  }
}

TEST(UAAClient, DisconnectRefusalIsMapped) {
  FakeServer server;
  server.On("POST", "/oauth/token/disconnect",
            Reply::Json(401, R"({"error":"invalid_token","error_description":"gone"})"));
  auto result = uaa::NewClient(uaa::Config{server.URL(), "cf", ""}, {})->DisconnectIAM("bearer x");
  ASSERT_FALSE(result.has_value());
  // Disconnecting returns no token, but its refusals go through the same mapping as token
  // requests: the code invalid_token gives an InvalidTokenError here as well.
  EXPECT_NE(result.error().As<InvalidTokenError>(), nullptr);
}

}  // namespace
}  // namespace vexa::sdk::cirrane::authentication
