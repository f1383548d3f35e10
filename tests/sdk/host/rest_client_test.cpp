// The host REST client against the recording fake server: addresses and query merge, form,
// multipart and custom bodies, headers, and how answers and failures come back.
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sdk/common/rest/client.h"
#include "support/fake_server.h"
#include "support/temp_dir.h"

namespace vexa::sdk::common::rest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using vexa::testing::FakeServer;
using vexa::testing::Reply;

// Sets up canned replies on a fake server, sends requests through the client and compares what the
// server recorded with what the caller put in. A reply has to be registered before Do() runs, and
// OnlyRequest() fits tests that send a single request per server. Where a failure belongs to the
// building of a request, the test calls Build() or checks that Do() hands the error back as a
// value. Do() takes two optional targets, the first for a successful body and the second for an
// error body, and the later tests show which of them is filled and when an error comes back
// instead.
TEST(RestRequest, FormFieldsAreSentUrlEncodedInNameOrder) {
  FakeServer server;
  server.On("POST", "/form", Reply::Json(200, "{}"));
  Request request = PostRequest(server.URL() + "/form");
  request.Field("b", "2").Field("a", "x y").Field("a", "&=");
  Client client;
  ASSERT_TRUE(client.Do(request).has_value());
  const auto sent = server.OnlyRequest();
  EXPECT_EQ(sent.body, "a=x+y&a=%26%3D&b=2");
  EXPECT_EQ(sent.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(sent.Header("Accept"), "application/json");
}

TEST(RestRequest, QueryParametersMergeWithTheAddressQueryInNameOrder) {
  FakeServer server;
  server.On("GET", "/q", Reply::Json(200, "{}"));
  // The address already holds z=1 and b=2, and the calls below add b=3 and a="x y". The merged
  // query is sorted by name, and for the shared name b the value from the address stays ahead of
  // the added one. The fragment "#part" does not reach the query.
  Request request = GetRequest(server.URL() + "/q?z=1&b=2#part");
  request.Query("b", "3").Query("a", "x y");
  ASSERT_TRUE(Client().Do(request).has_value());
  EXPECT_EQ(server.OnlyRequest().rawQuery, "a=x+y&b=2&b=3&z=1");
}

TEST(RestRequest, AddressWithoutQueryParametersIsSentUnchanged) {
  FakeServer server;
  server.On("GET", "/raw", Reply::Json(200, "{}"));
  // "%zz" is not a valid percent escape, yet it goes out byte for byte: without a Query() call the
  // client has no reason to take the query apart and encode it again.
  Request unchanged = GetRequest(server.URL() + "/raw?x=%zz;y");
  ASSERT_TRUE(Client().Do(unchanged).has_value());
  EXPECT_EQ(server.OnlyRequest().rawQuery, "x=%zz;y");

  // Once the query is to be written again, the address must parse.
  struct Case {
    // The expected text is a fragment of the message, not all of it. The second address carries a
    // user and a password, and its expected fragment shows the address with both taken out.
    std::string address, want;
  } cases[] = {
      {server.URL() + "/raw?x=%zz", "invalid URL escape \"%zz\""},
      {"http://user:pw@bad host/x", "parse \"http://bad host/x\": invalid character \" \" in host name"},
      {":nothing", "missing protocol scheme"},
  };
  for (const auto& c : cases) {
    Request request = GetRequest(c.address);
    // A single added parameter is enough to force the address to be parsed, so the kind of escape
    // that passed above is now an error.
    request.Query("a", "1");
    auto built = request.Build();
    ASSERT_FALSE(built.has_value()) << c.address;
    EXPECT_THAT(built.error().Text(), HasSubstr(c.want));
    EXPECT_THAT(built.error().Text(), ::testing::Not(HasSubstr("pw"))) << "no password in messages";
  }
}

TEST(RestRequest, HeadersAreStoredUnderCanonicalNames) {
  FakeServer server;
  server.On("GET", "/h", Reply::Json(200, "{}"));
  Request request = GetRequest(server.URL() + "/h");
  // Add() appends and Set() replaces, both ignoring the case of the name. So x-trace-id and
  // X-TRACE-ID share one entry with the values 1 and 2, while X-Once drops "a" and keeps "b".
  request.Add("x-trace-id", "1")
      .Add("X-TRACE-ID", "2")
      .Set("accept", "text/plain")
      .Add("x-once", "a")
      .Set("X-Once", "b");
  EXPECT_THAT(request.GetHeader().at("X-Trace-Id"), ElementsAre("1", "2"));
  // Client defaults fill in names the request lacks. X-Trace-Id is set on the request, so
  // "default" is dropped rather than appended; X-Default is absent there, so both of its values
  // are sent.
  Client client(nullptr, {{"X-Trace-Id", {"default"}}, {"x-default", {"d1", "d2"}}});
  ASSERT_TRUE(client.Do(request).has_value());
  const auto sent = server.OnlyRequest();
  EXPECT_THAT(sent.HeaderValues("X-Trace-Id"), ElementsAre("1", "2")) << "the request's own values win";
  EXPECT_THAT(sent.HeaderValues("X-Default"), ElementsAre("d1", "d2"));
  EXPECT_THAT(sent.HeaderValues("X-Once"), ElementsAre("b"));
  EXPECT_EQ(sent.Header("Accept"), "text/plain");
  EXPECT_EQ(sent.Header("Content-Type"), "application/json") << "the default when none is set";
}

TEST(RestRequest, MultipartBodyHasFilePartsFirstThenFields) {
  FakeServer server;
  server.On("POST", "/upload", Reply::Json(200, "{}"));
  vexa::testing::TempDir dir;
  // The test keeps its own shared pointer to the stream, so it can still look at the stream's
  // state after the request has been sent.
  auto onDisk = std::make_shared<std::ifstream>(dir.Write("a.bin", "file-bytes"), std::ios::binary);
  Request request = PostRequest(server.URL() + "/upload");
  // The calls run note, doc, blob, but the body holds blob, doc, note: files come before fields
  // and are sorted by name.
  request.Field("note", "hello")
      .File("doc", File{"my \"quoted\\name\".txt", std::make_shared<std::istringstream>("text body"), "text/plain"})
      .File("blob", File{"a.bin", onDisk, ""});
  ASSERT_TRUE(Client().Do(request).has_value());
  EXPECT_FALSE(onDisk->is_open()) << "a file stream is closed once the body is built";

  const auto sent = server.OnlyRequest();
  const std::string type = sent.Header("Content-Type");
  // std::regex: GoogleTest's own matcher has only a simple engine on some systems.
  ASSERT_TRUE(std::regex_match(type, std::regex("multipart/form-data; boundary=[0-9a-f]{60}"))) << type;
  // The boundary differs from what a test could write down beforehand, so it is cut out of the
  // header after the "=" and used to assemble the expected body.
  const std::string boundary = type.substr(type.find('=') + 1);
  // A delimiter is "--" plus the boundary, and the last one has a further "--" to end the body.
  // The blob part was given no content type and gets application/octet-stream. In the doc part the
  // quotes and the backslash of the file name are escaped with a backslash, or the quoted value
  // would end early.
  EXPECT_EQ(sent.body, "--" + boundary +
                           "\r\n"
                           "Content-Disposition: form-data; name=\"blob\"; filename=\"a.bin\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n"
                           "file-bytes\r\n--" +
                           boundary +
                           "\r\n"
                           "Content-Disposition: form-data; name=\"doc\"; filename=\"my "
                           "\\\"quoted\\\\name\\\".txt\"\r\n"
                           "Content-Type: text/plain\r\n\r\n"
                           "text body\r\n--" +
                           boundary +
                           "\r\n"
                           "Content-Disposition: form-data; name=\"note\"\r\n\r\n"
                           "hello\r\n--" +
                           boundary + "--\r\n");
}

TEST(RestRequest, MultipartFileWithoutContentFails) {
  Request request = PostRequest("http://127.0.0.1:1/x");
  // A null stream is reported as an error by Build(), with the file name in the message so that
  // the caller can tell which of several files is at fault.
  request.File("f", File{"empty.txt", nullptr, ""});
  auto built = request.Build();
  ASSERT_FALSE(built.has_value());
  EXPECT_THAT(built.error().Text(), HasSubstr("empty.txt"));
}

TEST(RestRequest, CustomBodiesAreSentAsGiven) {
  struct Case {
    const char* name;
    BodyValue body;
    // The bytes case passes the length 3 explicitly, because a string built from a plain literal
    // would stop at the leading zero byte. Its literal is split before "a", since "a" is a hex
    // digit and would otherwise be read as part of the \xFF escape.
    std::string want;
  } cases[] = {
      {"bytes", Bytes{0x00, 0xFF, 'a'},
       std::string("\0\xFF"
                   "a",
                   3)},
      {"text", std::string("plain text"), "plain text"},
      {"stream", std::shared_ptr<std::istream>(std::make_shared<std::istringstream>("streamed")), "streamed"},
      {"json", nlohmann::json{{"b", 1}, {"a", "x"}}, R"({"a":"x","b":1})"},
  };
  for (auto& c : cases) {
    // A new server per case keeps OnlyRequest() valid, as it would otherwise see the requests of
    // earlier cases too.
    FakeServer server;
    server.On("PUT", "/b", Reply::Json(200, "{}"));
    Request request = PutRequest(server.URL() + "/b");
    request.Body(c.body);
    ASSERT_TRUE(Client().Do(request).has_value()) << c.name;
    EXPECT_EQ(server.OnlyRequest().body, c.want) << c.name;
  }
}

TEST(RestRequest, BodyThatCannotBeEncodedAsJsonFailsBeforeSending) {
  Request request = PostRequest("http://127.0.0.1:1/x");
  // The bytes FF FE are not valid UTF-8, which the JSON library refuses to serialize by default.
  // Do() has to turn that into an error value with its own prefix.
  request.Body(nlohmann::json{{"text", "\xFF\xFE"}});
  auto answer = Client().Do(request);
  ASSERT_FALSE(answer.has_value());
  EXPECT_THAT(answer.error().Text(), StartsWith("Invalid JSON request: "));
}

TEST(RestRequest, MethodMustBeAToken) {
  // A space separates the method from the target in an HTTP request line, and neither a space nor
  // a slash is a token character, so this method is refused when the request is built.
  Request request("http://127.0.0.1:1/x", "GET /evil");
  auto built = request.Build();
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().Text(), "invalid method \"GET /evil\"");
}

TEST(RestClient, ErrorStatusBecomesAnErrorResponse) {
  FakeServer server;
  server.On("GET", "/e", Reply::Json(401, R"({"error":"x"})"));
  Request request = GetRequest(server.URL() + "/e");
  nlohmann::json result;
  // No error target is given, so the 401 comes back as an error that carries the status and the
  // undecoded body.
  auto answer = Client().Do(request, Target::JSON(result));
  ASSERT_FALSE(answer.has_value());
  ASSERT_NE(answer.error().Response(), nullptr);
  EXPECT_EQ(answer.error().Response()->StatusCode, 401);
  EXPECT_EQ(answer.error().Response()->Message, R"({"error":"x"})");
  EXPECT_EQ(answer.error().Text(), R"(Error response from server. Status code: 401; message: {"error":"x"})");
  EXPECT_TRUE(result.is_null()) << "the success target is untouched";
}

TEST(RestClient, ErrorBodyGoesToTheErrorTargetWhenItDecodes) {
  FakeServer server;
  // Replies registered for the same route are used up in order: the first request gets the JSON
  // body, the second the plain text and the third the empty 500.
  server.On("GET", "/e", Reply::Json(400, R"({"code":"bad"})"));
  server.On("GET", "/e", Reply::With(400, "text/plain", "not json"));
  server.On("GET", "/e", Reply::With(500, "text/plain", ""));
  nlohmann::json errorBody;
  Request first = GetRequest(server.URL() + "/e");
  // When the error target accepts the body, Do() reports success even though the status is 400.
  // Callers that pass an error target must therefore check statusCode themselves.
  auto decoded = Client().Do(first, {}, Target::JSON(errorBody));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->statusCode, 400);
  EXPECT_EQ(errorBody.value("code", ""), "bad");

  for (int i = 0; i < 2; ++i) {
    Request again = GetRequest(server.URL() + "/e");
    auto failed = Client().Do(again, {}, Target::JSON(errorBody));
    ASSERT_FALSE(failed.has_value());
    ASSERT_NE(failed.error().Response(), nullptr) << "a body the error target cannot take stays an ErrorResponse";
  }
}

TEST(RestClient, SuccessfulAnswersGoToTheTarget) {
  FakeServer server;
  // The five replies are matched by the five requests below in the same order, so adding or moving
  // a request shifts what the later ones receive.
  server.On("GET", "/ok", Reply::With(200, "text/plain", ""));
  server.On("GET", "/ok", Reply::With(200, "text/plain", "not json"));
  server.On("GET", "/ok", Reply::With(200, "text/plain", "raw bytes"));
  server.On("GET", "/ok", Reply::Json(204, ""));
  server.On("GET", "/ok", Reply::Json(200, R"({"a":[1,2]})"));
  nlohmann::json value;

  Request empty = GetRequest(server.URL() + "/ok");
  // A 200 without a body is an error once a JSON target is given, and it has its own test,
  // IsEmptyResponseBody(), so callers need not compare the text.
  auto emptyAnswer = Client().Do(empty, Target::JSON(value));
  ASSERT_FALSE(emptyAnswer.has_value());
  EXPECT_EQ(emptyAnswer.error().Text(), "empty response body");
  EXPECT_TRUE(emptyAnswer.error().IsEmptyResponseBody());

  Request notJson = GetRequest(server.URL() + "/ok");
  auto notJsonAnswer = Client().Do(notJson, Target::JSON(value));
  ASSERT_FALSE(notJsonAnswer.has_value());
  EXPECT_THAT(notJsonAnswer.error().Text(), HasSubstr("parse error"));
  // A null Response() separates a body that failed to decode from a refusal by status, where it is
  // set.
  EXPECT_EQ(notJsonAnswer.error().Response(), nullptr);

  std::ostringstream copy;
  Request streamed = GetRequest(server.URL() + "/ok");
  ASSERT_TRUE(Client().Do(streamed, Target::Stream(copy)).has_value());
  EXPECT_EQ(copy.str(), "raw bytes");

  Request ignored = GetRequest(server.URL() + "/ok");
  // This request gets the 204 with no body. It passes because nothing is to be decoded; the same
  // empty body with a JSON target failed above.
  ASSERT_TRUE(Client().Do(ignored).has_value()) << "no target: the body is not decoded";

  Request decoded = GetRequest(server.URL() + "/ok");
  ASSERT_TRUE(Client().Do(decoded, Target::JSON(value)).has_value());
  EXPECT_EQ(value["a"].size(), 2u);
}

TEST(RestClient, TransportFailuresAreReported) {
  FakeServer server;
  Reply closed;
  closed.closeWithoutReply = true;
  Reply cut = Reply::Json(200, R"({"access_token":"0123456789"})");
  // This reply breaks off early even though its status is 200, so a good status alone must not
  // count as a complete answer.
  cut.cutAfter = 5;
  Reply cutError = Reply::Json(500, R"({"errorCode":"0123456789"})");
  cutError.cutAfter = 5;
  server.On("GET", "/closed", closed);
  server.On("GET", "/cut", cut);
  server.On("GET", "/cut-error", cutError);
  nlohmann::json value;

  Request closedRequest = GetRequest(server.URL() + "/closed");
  auto closedAnswer = Client().Do(closedRequest, Target::JSON(value));
  ASSERT_FALSE(closedAnswer.has_value());
  EXPECT_THAT(closedAnswer.error().Text(), HasSubstr("/closed\": "));

  // A stream target would accept a partial body without complaint, so the read error has to come
  // from the client. The 500 case shows that a broken-off error body is also reported as a read
  // error and not as an error response.
  for (const char* path : {"/cut", "/cut-error"}) {
    Request cutRequest = GetRequest(server.URL() + path);
    std::ostringstream copy;
    auto cutAnswer = Client().Do(cutRequest, Target::Stream(copy));
    ASSERT_FALSE(cutAnswer.has_value()) << path;
    EXPECT_THAT(cutAnswer.error().Text(), StartsWith("Error reading response: ")) << path;
  }
}

}  // namespace
}  // namespace vexa::sdk::common::rest
