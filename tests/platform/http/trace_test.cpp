// The trace of HTTP exchanges: its text, the hiding of credentials, the summaries and cuts of
// bodies, and where it goes.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/http/composed_body.h"
#include "platform/http/trace.h"
#include "platform/http/transport.h"
#include "platform/os/files.h"
#include "support/temp_dir.h"

namespace vexa::platform::http {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// 2024-05-01T10:20:30.123Z
std::chrono::system_clock::time_point fixedTime() {
  using namespace std::chrono;
  return sys_days{year{2024} / 5 / 1} + hours{10} + minutes{20} + seconds{30} + milliseconds{123};
}

struct Traced {
  std::shared_ptr<StringTraceSink> sink = std::make_shared<StringTraceSink>();
  Trace trace{sink, fixedTime};
};

Request post(std::string url, std::string contentType, std::string body) {
  Request request{"POST", std::move(url), {}, std::move(body)};
  if (!contentType.empty()) request.headers.emplace_back("Content-Type", std::move(contentType));
  return request;
}

TEST(HttpTrace, WritesRequestAndAnswerInOrderWithTimesAndElapsed) {
  Traced t;
  Request request = post("https://iam.example/identity/token", "application/json", "{\"a\":1}\n");
  request.headers.emplace_back("Accept", "application/json");
  const auto started = t.trace.Request(request, "");
  const std::string body = "{\"ok\":true}";
  t.trace.Response(started, {.statusLine = "HTTP/1.1 200 OK",
                             .headers = {{"content-type", "application/json"}, {"X-Id", "7"}},
                             .body = body,
                             .bodyError = std::nullopt});
  const std::string text = t.sink->Text();
  const std::string expectedRequest =
      "REQUEST: [2024-05-01T10:20:30.123Z]\n"
      "POST https://iam.example/identity/token\n"
      "Content-Type: application/json\n"
      "Accept: application/json\n"
      "\n"
      "{\"a\":1}\n"
      "\n";
  ASSERT_TRUE(text.starts_with(expectedRequest)) << text;
  const std::string answer = text.substr(expectedRequest.size());
  EXPECT_TRUE(answer.starts_with("RESPONSE: [2024-05-01T10:20:30.123Z] Elapsed: ")) << answer;
  EXPECT_TRUE(answer.ends_with("ms\nHTTP/1.1 200 OK\ncontent-type: application/json\nX-Id: 7\n\n{\"ok\":true}\n\n"))
      << answer;
}

TEST(HttpTrace, NamesTheProxyAndTheFailureOfAnExchangeWithoutAnswer) {
  Traced t;
  const auto started = t.trace.Request({"GET", "http://svc.example/x", {}, {}}, "http://proxy.example:3128");
  t.trace.Failure(started, "GET \"http://svc.example/x\": cannot reach the proxy");
  const std::string text = t.sink->Text();
  EXPECT_THAT(text, HasSubstr("REQUEST: [2024-05-01T10:20:30.123Z] via proxy http://proxy.example:3128\n"
                              "GET http://svc.example/x\n\n"));
  EXPECT_THAT(text, HasSubstr("ms\nNo answer: GET \"http://svc.example/x\": cannot reach the proxy\n\n"));
}

// Every kind of exchange the plugin makes, with canary secrets in each place one can hide.
TEST(HttpTrace, HidesEveryCanarySecretInEveryKindOfExchange) {
  const std::string hidden(kPrivateDataHidden);
  struct Case {
    const char* name;
    Request request;
    std::string answerType;
    std::string answerBody;
    std::vector<std::string> shown;  // texts that must appear
  };
  Request bearer{
      "GET", "https://svc.example/v1/profiles?version=1", {{"Authorization", "Bearer CANARY-TOKEN-0001"}}, {}};
  Request basic = post("https://iam.example/identity/token", "application/x-www-form-urlencoded",
                       "apikey=CANARY-KEY-0002&grant_type=urn%3Ax");
  basic.headers.emplace_back(
      "Authorization",
      "Basic " + std::string("Y2xpZW50OkNBTkFSWS1DTElFTlQtU0VDUkVU"));  // client:CANARY-CLIENT-SECRET
  const std::vector<Case> cases = {
      {"token request and answer",
       post("https://iam.example/identity/token", "application/x-www-form-urlencoded",
            "apikey=CANARY-KEY-0001&grant_type=urn%3Aorvane%3Aparams&response_type=cloud_iam"),
       "application/json",
       R"({"access_token":"CANARY-ACCESS-0001","refresh_token":"CANARY-REFRESH-0001","token_type":"Bearer","expires_in":3600})",
       {"apikey=" + hidden + "&grant_type=urn%3Aorvane%3Aparams", "\"access_token\":\"" + hidden + "\"",
        "\"refresh_token\":\"" + hidden + "\"", "\"expires_in\":3600"}},
      {"token refusal that echoes the key",
       post("https://iam.example/identity/token", "application/x-www-form-urlencoded", "apikey=CANARY%2BKEY%2F0003"),
       "text/plain",
       "Provided API key could not be found: CANARY+KEY/0003",
       {"could not be found: " + hidden}},
      {"token refusal that echoes the key escaped, in other hex digits and in Base64",
       post("https://iam.example/identity/token", "application/x-www-form-urlencoded", "apikey=CANARY%2BKEY%2F0004"),
       "application/json",
       R"({"detail":"CANARY+KEY\/0004 refused","again":"CANARY%2bKEY%2f0004","b64":"Q0FOQVJZK0tFWS8wMDA0"})",
       {R"({"detail":")" + hidden + R"( refused","again":")" + hidden + R"(","b64":")" + hidden + R"("})"}},
      {"service request with a bearer token that the service echoes",
       bearer,
       "application/json",
       R"({"error":"token CANARY-TOKEN-0001 expired"})",
       {"Authorization: Bearer " + hidden, "token " + hidden + " expired"}},
      {"basic credentials and a client secret echoed",
       basic,
       "application/json",
       R"({"message":"bad secret CANARY-CLIENT-SECRET"})",
       {"Authorization: Basic " + hidden}},
      {"JSON body with secrets of every kind of value",
       post(
           "https://svc.example/v1/x", "application/json",
           R"({"password":"CANARY-PW-0001","nested":{"Client_Secret":{"v":"CANARY-NESTED"}},"api_key":["CANARY-LIST"],"passcode":12345678})"),
       "application/json",
       "{}",
       {R"({"password":")" + hidden + R"(","nested":{"Client_Secret":")" + hidden + R"("},"api_key":")" + hidden +
        R"(","passcode":")" + hidden + R"("})"}},
      {"URL with a password and a secret query parameter",
       Request{"GET", "https://user:CANARY-URLPW@svc.example/x?access_token=CANARY-QUERY&a=1", {}, {}},
       "text/plain",
       "",
       {"https://user:" + hidden + "@svc.example/x?access_token=" + hidden + "&a=1"}},
  };
  for (const Case& c : cases) {
    Traced t;
    const auto started = t.trace.Request(c.request, "");
    t.trace.Response(started, {.statusLine = "HTTP/1.1 400 Bad Request",
                               .headers = {{"Content-Type", c.answerType}, {"Set-Cookie", "session=CANARY-COOKIE"}},
                               .body = c.answerBody,
                               .bodyError = std::nullopt});
    const std::string text = t.sink->Text();
    EXPECT_THAT(text, Not(HasSubstr("CANARY"))) << c.name << "\n" << text;
    for (const std::string& shown : c.shown) EXPECT_THAT(text, HasSubstr(shown)) << c.name << "\n" << text;
  }
}

TEST(HttpTrace, RedactJsonKeepsEverythingButTheSecretValues) {
  const std::string h = "\"" + std::string(kPrivateDataHidden) + "\"";
  const struct {
    std::string in, out;
  } cases[] = {
      {R"({"apikey" : "a\"b", "x":"apikey"})", R"({"apikey" : )" + h + R"(, "x":"apikey"})"},
      {"[{\"ACCESS_TOKEN\":null},{\"id_token\":true}]", "[{\"ACCESS_TOKEN\":" + h + "},{\"id_token\":" + h + "}]"},
      {"{\n  \"password\": [1, {\"a\": \"]\"}],\n  \"b\": 2\n}", "{\n  \"password\": " + h + ",\n  \"b\": 2\n}"},
      {R"({"password":"cut off)", R"({"password":)" + h},
      {"not json at all", "not json at all"},
      {R"({"token_type":"Bearer","expires_in":3600})", R"({"token_type":"Bearer","expires_in":3600})"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactJson(c.in), c.out) << c.in;
}

TEST(HttpTrace, SummarisesMultipartPartsByNameFileTypeAndSize) {
  Traced t;
  const std::string body =
      "--b0undary\r\nContent-Disposition: form-data; name=\"archive_file\"; filename=\"c.zip\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\nPK\x03\x04zipbytes\r\n"
      "--b0undary\r\nContent-Disposition: form-data; "
      "name=\"note\"\r\n\r\nhello\r\n--b0undary--\r\n";
  t.trace.Request(post("https://svc.example/v1/cartridges", "multipart/form-data; boundary=b0undary", body), "");
  const std::string text = t.sink->Text();
  EXPECT_THAT(text, HasSubstr("[multipart body of " + std::to_string(body.size()) +
                              " bytes in 2 parts]\n"
                              "  part \"archive_file\", file \"c.zip\", type application/octet-stream, 12 bytes\n"
                              "  part \"note\", 5 bytes\n"));
  EXPECT_THAT(text, Not(HasSubstr("zipbytes")));
  EXPECT_THAT(text, Not(HasSubstr("hello")));
}

TEST(HttpTrace, ShowsBinaryAndStreamedBodiesOnlyByTheirSize) {
  Traced t;
  Request streamed{"PUT", "https://svc.example/f", {}, std::make_shared<std::istringstream>("secret bytes")};
  const auto started = t.trace.Request(streamed, "");
  const std::string zip("PK\0\0rest", 8);
  t.trace.Response(started, {.statusLine = "HTTP/1.1 200 OK", .headers = {}, .body = zip, .bodyError = "cut short"});
  const std::string text = t.sink->Text();
  EXPECT_THAT(text, HasSubstr("[body read from a stream while sending; not shown]\n"));
  EXPECT_THAT(text, HasSubstr("[binary body of 8 bytes]\n[the body did not arrive whole: cut short]\n"));
  EXPECT_THAT(text, Not(HasSubstr("secret bytes")));
}

// A multipart body whose files are read while sending is summarised exactly as the same body
// held in memory, including a part that is a stream with text around it and an empty stream.
TEST(HttpTrace, SummarisesAComposedMultipartBodyAsTheSameBodyInMemory) {
  const std::string zip("PK\x03\x04zipbytes", 12);
  struct Piece {
    std::string text;
    bool streamed;
  };
  const std::vector<Piece> pieces = {
      {"--b0undary\r\nContent-Disposition: form-data; name=\"archive_file\"; filename=\"c.zip\"\r\n"
       "Content-Type: application/octet-stream\r\n\r\n",
       false},
      {zip, true},
      {"\r\n--b0undary\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello", false},
      {"\r\n--b0undary\r\nContent-Disposition: form-data; name=\"empty\"; filename=\"e\"\r\n\r\n", false},
      {"", true},
      {"\r\n--b0undary--\r\n", false},
  };
  std::string whole;
  auto composed = std::make_shared<ComposedBody>();
  for (const auto& piece : pieces) {
    whole += piece.text;
    if (piece.streamed) {
      composed->AddStream(std::make_shared<std::istringstream>(piece.text), "the stream");
    } else {
      composed->AddText(piece.text);
    }
  }
  const std::string type = "multipart/form-data; boundary=b0undary";
  Traced inMemory, streamed;
  inMemory.trace.Request(post("https://svc.example/v1/cartridges", type, whole), "");
  Request request = post("https://svc.example/v1/cartridges", type, "");
  request.body = std::shared_ptr<std::istream>(composed);
  streamed.trace.Request(request, "");
  EXPECT_THAT(inMemory.sink->Text(), HasSubstr("[multipart body of " + std::to_string(whole.size()) +
                                               " bytes in 3 parts]\n"
                                               "  part \"archive_file\", file \"c.zip\", type "
                                               "application/octet-stream, 12 bytes\n"
                                               "  part \"note\", 5 bytes\n"
                                               "  part \"empty\", file \"e\", 0 bytes\n\n"));
  EXPECT_EQ(streamed.sink->Text(), inMemory.sink->Text());
  // Describing the body reads nothing of it.
  EXPECT_EQ(composed->tellg(), 0);
}

// A trace to standard error on a console.
class ConsoleTraceSink final : public StringTraceSink {
 public:
  bool IsConsole() const override { return true; }
};

TEST(HttpTrace, EscapesControlCharactersOfTheServiceOnlyOnAConsole) {
  const std::string hostile = "bad\x1b]0;title\x07 \x1b[2J\rover";
  for (const bool console : {false, true}) {
    SCOPED_TRACE(console ? "console" : "file");
    const std::shared_ptr<StringTraceSink> sink =
        console ? std::make_shared<ConsoleTraceSink>() : std::make_shared<StringTraceSink>();
    Trace trace(sink, fixedTime);
    trace.Response(trace.Request({"GET", "https://svc.example/x", {}, {}}, ""),
                   {.statusLine = "HTTP/1.1 500 Oops\x1b[8m",
                    .headers = {{"Content-Type", "text/plain"}},
                    .body = hostile,
                    .bodyError = std::nullopt});
    const std::string text = sink->Text();
    if (console) {
      EXPECT_THAT(text, HasSubstr("HTTP/1.1 500 Oops\\x1b[8m\n"));
      EXPECT_THAT(text, HasSubstr("bad\\x1b]0;title\\x07 \\x1b[2J\\x0dover\n"));
      EXPECT_THAT(text, Not(HasSubstr("\x1b")));
    } else {
      EXPECT_THAT(text, HasSubstr(hostile + "\n"));
    }
  }
}

TEST(HttpTrace, CutsLongBodiesAndNotesTheirFullSize) {
  Traced t;
  // A two-byte character straddles the limit: the cut goes before it.
  std::string body(kTraceBodyLimit - 1, 'a');
  body += "\xc3\xa9";
  body += std::string(40000, 'z');
  const auto started = t.trace.Request({"GET", "https://svc.example/big", {}, {}}, "");
  t.trace.Response(started, {.statusLine = "HTTP/1.1 200 OK",
                             .headers = {{"Content-Type", "text/plain"}},
                             .body = body,
                             .bodyError = std::nullopt});
  const std::string text = t.sink->Text();
  const std::string note = "\n[body cut: the first " + std::to_string(kTraceBodyLimit - 1) + " bytes of " +
                           std::to_string(body.size()) + " are shown]\n\n";
  EXPECT_TRUE(text.ends_with(std::string(10, 'a') + note)) << text.substr(text.size() - 200);
  EXPECT_THAT(text, Not(HasSubstr("z")));

  Traced exact;  // a body of exactly the limit is shown whole
  exact.trace.Response(exact.trace.Request({"GET", "https://s/", {}, {}}, ""),
                       {.statusLine = "HTTP/1.1 200 OK",
                        .headers = {},
                        .body = std::string(kTraceBodyLimit, 'b'),
                        .bodyError = std::nullopt});
  EXPECT_THAT(exact.sink->Text(), Not(HasSubstr("body cut")));
}

TEST(HttpTrace, SettingChoosesNoTraceStandardErrorOrAFile) {
  for (const char* off : {"", "false", "FALSE", "False"}) {
    auto trace = OpenTrace(off);
    ASSERT_TRUE(trace.has_value()) << off;
    EXPECT_EQ(*trace, nullptr) << off;
  }
  for (const char* on : {"true", "TRUE", "True"}) {
    auto trace = OpenTrace(on);
    ASSERT_TRUE(trace.has_value()) << on;
    EXPECT_NE(*trace, nullptr) << on;
  }
  testing::TempDir dir;
  const std::string path = dir.Path() + "/trace.log";
  for (int run = 0; run < 2; ++run) {  // appended run after run
    auto trace = OpenTrace(path);
    ASSERT_TRUE(trace.has_value()) << trace.error().Text();
    ASSERT_NE(*trace, nullptr);
    (*trace)->Failure((*trace)->Request({"GET", "http://h/run" + std::to_string(run), {}, {}}, ""), "down");
  }
  const auto text = os::ReadFile(path);
  ASSERT_TRUE(text.has_value());
  EXPECT_THAT(*text, HasSubstr("GET http://h/run0\n"));
  EXPECT_THAT(*text, HasSubstr("GET http://h/run1\n"));
  EXPECT_LT(text->find("run0"), text->find("run1"));
#ifndef _WIN32  // on Windows the mode bits say nothing of who may read the file
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif

  auto unusable = OpenTrace(dir.Path() + "/missing/dir/trace.log");
  ASSERT_FALSE(unusable.has_value());
  EXPECT_THAT(unusable.error().Text(), HasSubstr("missing/dir/trace.log"));
}

}  // namespace
}  // namespace vexa::platform::http
