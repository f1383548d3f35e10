#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/http/composed_body.h"
#include "platform/http/transport.h"
#include "platform/os/input_file.h"
#include "support/fake_server.h"
#include "support/temp_dir.h"

namespace vexa::platform::http {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using vexa::testing::FakeServer;
using vexa::testing::Reply;

TEST(HttpTransport, SendsHeadersInOrderWithRepeatsAndNothingElseUnasked) {
  FakeServer server;
  server.On("POST", "/echo", Reply::With(201, "text/plain", "made"));
  Request request;
  request.method = "POST";
  request.url = server.URL() + "/echo?b=2&a=1";
  request.headers = {{"X-Multi", "one"}, {"x-lower", "v"}, {"X-Multi", "two"}, {"X-Empty", ""}};
  request.body = std::string("body\0bytes", 10);
  const auto response = NewCurlTransport()->RoundTrip(request);
  ASSERT_TRUE(response.has_value()) << response.error().message;
  EXPECT_EQ(response->statusCode, 201);
  EXPECT_EQ(response->body, "made");

  const auto seen = server.OnlyRequest();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.rawQuery, "b=2&a=1");
  EXPECT_THAT(seen.HeaderValues("X-Multi"), ElementsAre("one", "two"));
  EXPECT_EQ(seen.Header("x-lower"), "v");
  EXPECT_TRUE(seen.HasHeader("X-Empty"));
  EXPECT_EQ(seen.Header("X-Empty"), "");
  EXPECT_EQ(seen.body, std::string("body\0bytes", 10));
  // libcurl would add these on its own; the request did not ask for them.
  EXPECT_FALSE(seen.HasHeader("Accept"));
  EXPECT_FALSE(seen.HasHeader("Content-Type"));
  EXPECT_FALSE(seen.HasHeader("Expect"));
}

TEST(HttpTransport, SendsDotSegmentsOfThePathAsWritten) {
  FakeServer server;
  server.On("DELETE", "/v1/profiles/../flows/./f1", Reply::With(204, "", ""));
  const auto response = NewCurlTransport()->RoundTrip({"DELETE", server.URL() + "/v1/profiles/../flows/./f1", {}, {}});
  ASSERT_TRUE(response.has_value()) << response.error().message;
  EXPECT_EQ(server.OnlyRequest().path, "/v1/profiles/../flows/./f1");
}

TEST(HttpTransport, ReturnsHeadersUnderCanonicalNames) {
  FakeServer server;
  Reply reply = Reply::With(404, "application/json", "{}");
  reply.headers.emplace_back("x-request-ID", "a");
  reply.headers.emplace_back("X-REQUEST-id", "b");
  server.On("GET", "/h", reply);
  const auto response = NewCurlTransport()->RoundTrip({"GET", server.URL() + "/h", {}, {}});
  ASSERT_TRUE(response.has_value()) << response.error().message;
  EXPECT_EQ(response->statusCode, 404);
  EXPECT_THAT(response->headers.at("X-Request-Id"), ElementsAre("a", "b"));
  EXPECT_THAT(response->headers.at("Content-Type"), ElementsAre("application/json"));
}

TEST(HttpTransport, RefusesHeaderFieldsThatCouldSplitTheRequest) {
  FakeServer server;
  const std::vector<std::pair<std::string, std::string>> bad = {{"X-Bad", "a\r\nX-Injected: 1"},
                                                                {"X-Bad", "a\nb"},
                                                                {"X-Bad", std::string("a\0b", 3)},
                                                                {"Bad Name", "v"},
                                                                {"", "v"},
                                                                {"X:Bad", "v"}};
  for (const auto& header : bad) {
    Request request{"GET", server.URL() + "/never", {header}, {}};
    const auto response = NewCurlTransport()->RoundTrip(request);
    ASSERT_FALSE(response.has_value()) << header.first;
    EXPECT_EQ(response.error().kind, FailureKind::kInvalidRequest);
    EXPECT_THAT(response.error().message, Not(HasSubstr("Injected")));
  }
  EXPECT_THAT(server.Requests(), IsEmpty());
}

TEST(HttpTransport, DoesNotFollowRedirects) {
  FakeServer server;
  Reply reply = Reply::With(302, "", "");
  reply.headers.emplace_back("Location", "/elsewhere");
  server.On("GET", "/from", reply);
  const auto response = NewCurlTransport()->RoundTrip({"GET", server.URL() + "/from", {}, {}});
  ASSERT_TRUE(response.has_value()) << response.error().message;
  EXPECT_EQ(response->statusCode, 302);
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpTransport, ReusesItsConnectionForItsNextRequest) {
  FakeServer server;
  server.On("GET", "/a", Reply::With(200, "text/plain", "1"));
  server.On("GET", "/b", Reply::With(200, "text/plain", "2"));
  server.On("GET", "/c", Reply::With(200, "text/plain", "3"));
  auto transport = NewCurlTransport();
  ASSERT_TRUE(transport->RoundTrip({"GET", server.URL() + "/a", {}, {}}).has_value());
  ASSERT_TRUE(transport->RoundTrip({"GET", server.URL() + "/b", {}, {}}).has_value());
  // Another transport has connections of its own: transports run on two threads at once, and
  // libcurl does not support one cache of connections for such threads.
  ASSERT_TRUE(NewCurlTransport()->RoundTrip({"GET", server.URL() + "/c", {}, {}}).has_value());
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].connection, requests[1].connection);
  EXPECT_NE(requests[2].connection, requests[0].connection);
}

TEST(HttpTransport, SendsAStreamBody) {
  FakeServer server;
  server.On("PUT", "/upload", Reply::With(200, "", ""));
  std::string payload(200000, 'x');
  payload[1000] = '\0';
  Request request{"PUT", server.URL() + "/upload", {{"Content-Type", "application/zip"}}, {}};
  request.body = std::shared_ptr<std::istream>(std::make_shared<std::istringstream>(payload));
  const auto response = NewCurlTransport()->RoundTrip(request);
  ASSERT_TRUE(response.has_value()) << response.error().message;
  const auto seen = server.OnlyRequest();
  EXPECT_EQ(seen.Header("Content-Length"), "200000");
  EXPECT_EQ(seen.body, payload);
}

TEST(HttpTransport, EndsAStalledExchangeAtTheTimeLimit) {
  FakeServer server;
  Reply reply = Reply::With(200, "text/plain", "late");
  reply.delay = std::chrono::seconds(20);  // the server's stop ends the wait
  server.On("GET", "/slow", reply);
  TransportOptions options;
  options.timeout = std::chrono::milliseconds(300);
  const auto response = NewCurlTransport(options)->RoundTrip({"GET", server.URL() + "/slow", {}, {}});
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().kind, FailureKind::kTimeout);
  EXPECT_THAT(response.error().message, HasSubstr("timed out"));
}

TEST(HttpTransport, ReportsBrokenAnswers) {
  FakeServer server;
  Reply closed;
  closed.closeWithoutReply = true;
  server.On("GET", "/closed", closed);
  Reply cut = Reply::With(200, "application/octet-stream", std::string(1000, 'z'));
  cut.cutAfter = 10;
  server.On("GET", "/cut", cut);
  auto transport = NewCurlTransport();

  const auto noAnswer = transport->RoundTrip({"GET", server.URL() + "/closed", {}, {}});
  ASSERT_FALSE(noAnswer.has_value());
  EXPECT_EQ(noAnswer.error().kind, FailureKind::kConnection);
  EXPECT_THAT(noAnswer.error().message, HasSubstr("/closed\": "));

  const auto shortBody = transport->RoundTrip({"GET", server.URL() + "/cut", {}, {}});
  ASSERT_TRUE(shortBody.has_value()) << shortBody.error().message;
  EXPECT_EQ(shortBody->statusCode, 200);
  ASSERT_TRUE(shortBody->bodyError.has_value());
  EXPECT_THAT(*shortBody->bodyError, HasSubstr("990 bytes remaining"));
}

TEST(HttpTransport, RecognisesCertificateFailures) {
  if (!FakeServer::SupportsTls()) GTEST_SKIP() << "no HTTPS fake server in this build";
  FakeServer server(FakeServer::Scheme::kHttps);
  server.On("GET", "/secure", Reply::With(200, "text/plain", "ok"));
  const Request request{"GET", server.URL() + "/secure", {}, {}};
  const auto verified = NewCurlTransport()->RoundTrip(request);
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().kind, FailureKind::kCertificate);
  EXPECT_THAT(verified.error().message, HasSubstr("certificate"));

  TransportOptions options;
  options.verifyCertificates = false;
  const auto unverified = NewCurlTransport(options)->RoundTrip(request);
  ASSERT_TRUE(unverified.has_value()) << unverified.error().message;
  EXPECT_EQ(unverified->body, "ok");
}

TEST(HttpTransport, RefusesUrlsItCannotSend) {
  for (const std::string url : {"ftp://127.0.0.1/x", "/relative", "http://[::1"}) {
    const auto response = NewCurlTransport()->RoundTrip({"GET", url, {}, {}});
    ASSERT_FALSE(response.has_value()) << url;
    EXPECT_EQ(response.error().kind, FailureKind::kInvalidRequest) << url;
  }
}

TEST(HttpTransport, KeepsUserInformationOutOfMessages) {
  const auto response = NewCurlTransport()->RoundTrip({"GET", "ftp://user:secret@127.0.0.1/x", {}, {}});
  ASSERT_FALSE(response.has_value());
  EXPECT_THAT(response.error().message, Not(HasSubstr("secret")));
}

TEST(HttpTransport, DefaultLimitIsThirtySeconds) {
  EXPECT_EQ(TransportOptions{}.timeout, std::chrono::seconds(30));
}

// A gzip member holding `text`.
std::string Gzip(const std::string& text) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(HttpTransport, AnswersPastTheSizeLimitFailWhileArrivingAlsoWhenCompressed) {
  constexpr std::size_t kLimit = 64 * 1024;
  const auto transport = NewCurlTransport({.maxBody = {kLimit, "VEXA_TEST_LIMIT"}});
  const std::string inflated(16 * kLimit, ' ');  // 1 MiB of blanks: about 1 KiB compressed
  const std::string arriving = "the answer is larger than the limit of 65536 bytes (set with VEXA_TEST_LIMIT)";
  struct Case {
    const char* name;
    std::string body;
    bool gzip;
    std::optional<std::size_t> cutAfter;  // bytes of the body sent before the server closes
    std::string refusal;                  // empty: the answer fits
  } cases[] = {
      {"exactly the limit", std::string(kLimit, 'a'), false, std::nullopt, ""},
      {"compressed within the limit", std::string(kLimit, ' '), true, std::nullopt, ""},
      {"compression bomb", inflated, true, std::nullopt, arriving},
      // The length is announced: refused at the headers, before any of the body is read (a
      // server that then closes would otherwise be a body cut short).
      {"one byte more, announced", std::string(kLimit + 1, 'a'), false, std::nullopt,
       "the answer announces 65537 bytes, more than the limit of 65536 bytes (set with VEXA_TEST_LIMIT)"},
      {"announced, then closed", std::string(4 * kLimit, 'a'), false, std::size_t{1000},
       "the answer announces 262144 bytes, more than the limit of 65536 bytes (set with VEXA_TEST_LIMIT)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    Reply reply = Reply::With(200, "application/json", c.gzip ? Gzip(c.body) : c.body);
    if (c.gzip) reply.headers.emplace_back("Content-Encoding", "gzip");
    reply.cutAfter = c.cutAfter;
    ASSERT_LT(reply.body.size(), 8 * kLimit);
    server.On("GET", "/big", reply);
    const auto response = transport->RoundTrip({"GET", server.URL() + "/big", {}, {}});
    if (c.refusal.empty()) {
      ASSERT_TRUE(response.has_value()) << response.error().message;
      EXPECT_EQ(response->body, c.body);
      continue;
    }
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().message, "GET \"" + server.URL() + "/big\": " + c.refusal);
  }
  EXPECT_EQ(TransportOptions{}.maxBody.bytes, std::size_t{1} << 30);
}

TEST(HttpNames, ReasonPhrasesAndCanonicalKeys) {
  const std::vector<std::pair<int, std::string>> reasons = {{200, "OK"},
                                                            {204, "No Content"},
                                                            {299, ""},
                                                            {300, "Multiple Choices"},
                                                            {404, "Not Found"},
                                                            {418, "I'm a teapot"},
                                                            {502, "Bad Gateway"},
                                                            {599, ""},
                                                            {0, ""}};
  for (const auto& [code, text] : reasons) EXPECT_EQ(StatusText(code), text) << code;
  const std::vector<std::pair<std::string, std::string>> keys = {{"content-type", "Content-Type"},
                                                                 {"USER-AGENT", "User-Agent"},
                                                                 {"x-1a", "X-1a"},
                                                                 {"a--b", "A--B"},
                                                                 {"bad name", "bad name"},
                                                                 {"", ""}};
  for (const auto& [in, out] : keys) EXPECT_EQ(CanonicalHeaderKey(in), out) << in;
}

}  // namespace
}  // namespace vexa::platform::http

namespace vexa::platform::http {
namespace {

// A multipart body whose file is read while it is sent: the exact bytes, with its length
// announced, and every step told to the progress callback, the last one as the end.
TEST(HttpTransport, SendsAComposedBodyWithItsLengthAndReportsProgress) {
  vexa::testing::TempDir dir;
  std::string archive(3 << 20, 'a');
  archive[77] = '\0';
  const std::string path = dir.Write("c.zip", archive);
  auto body = std::make_shared<ComposedBody>();
  body->AddText("--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n");
  body->AddStream(std::make_shared<os::InputFile>(path), "the file '" + path + "'");
  body->AddText("\r\n--b--\r\n");
  const std::string expected = "--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n" + archive + "\r\n--b--\r\n";

  FakeServer server;
  server.On("POST", "/upload", Reply::With(200, "text/plain", "stored"));
  std::vector<TransferProgress> reports;
  TransportOptions options;
  options.progress = [&reports](const TransferProgress& p) { reports.push_back(p); };
  Request request{"POST", server.URL() + "/upload", {{"Content-Type", "multipart/form-data; boundary=b"}}, {}};
  request.body = std::shared_ptr<std::istream>(body);
  const auto response = NewCurlTransport(options)->RoundTrip(request);
  ASSERT_TRUE(response.has_value()) << response.error().message;
  const auto seen = server.OnlyRequest();
  EXPECT_EQ(seen.Header("Content-Length"), std::to_string(expected.size()));
  EXPECT_FALSE(seen.HasHeader("Transfer-Encoding"));
  EXPECT_TRUE(seen.body == expected) << "the body differs; " << seen.body.size() << " bytes arrived";

  ASSERT_GE(reports.size(), 2u);
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_FALSE(reports[i].done) << i;
  EXPECT_TRUE(reports.back().done);
  EXPECT_EQ(reports.back().sent, expected.size());
  EXPECT_EQ(reports.back().sendTotal, expected.size());
  EXPECT_EQ(reports.back().received, 6u);
}

TEST(HttpTransport, FailsAnUploadWhoseFileChangesWhileItIsSent) {
  vexa::testing::TempDir dir;
  const std::string path = dir.Write("c.zip", std::string(2 << 20, 'a'));
  auto body = std::make_shared<ComposedBody>();
  body->AddText("head");
  body->AddStream(std::make_shared<os::InputFile>(path), "the file '" + path + "'");
  body->AddText("tail");
  std::filesystem::resize_file(path, 100000);  // after the length is taken, before it is read

  FakeServer server;
  bool ended = false;
  TransportOptions options;
  options.progress = [&ended](const TransferProgress& p) { ended = ended || p.done; };
  Request request{"PUT", server.URL() + "/upload", {}, {}};
  request.body = std::shared_ptr<std::istream>(body);
  const auto response = NewCurlTransport(options)->RoundTrip(request);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().kind, FailureKind::kInvalidRequest);
  EXPECT_EQ(response.error().message, "PUT \"" + server.URL() + "/upload\": the file '" + path +
                                          "' changed while it was being sent: only 100000 of its 2097152 bytes "
                                          "could be read");
  EXPECT_TRUE(ended) << "the progress display is told that the exchange ended";
  server.TakeProblems();  // the server saw a request cut short, or nothing
}

}  // namespace
}  // namespace vexa::platform::http
