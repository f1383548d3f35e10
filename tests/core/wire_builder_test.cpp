// What built requests look like on the socket.
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base_service.h"
#include "core/noauth_authenticator.h"
#include "core/request_builder.h"
#include "support/fake_server.h"
#include "support/temp_dir.h"

namespace vexa::core {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using vexa::testing::FakeServer;
using vexa::testing::RecordedRequest;
using vexa::testing::Reply;

// Sends the built request through a base service and returns what the server saw.
RecordedRequest send(FakeServer& server, RequestBuilder& builder) {
  auto options = std::make_shared<ServiceOptions>();
  options->Authenticator = std::make_shared<NoAuthAuthenticator>();
  auto service = BaseService::NewBaseService(options);
  // These checks use EXPECT because gtest's ASSERT macros return from a void function only, and
  // this helper returns a value. The combined test further down does the early return by hand.
  EXPECT_TRUE(service.has_value());
  auto request = builder.Build();
  // The streamed text is evaluated only when the check fails, so error() is not asked of a request
  // that was built.
  EXPECT_TRUE(request.has_value()) << request.error().Text();
  if (!request || !service) return {};
  // The options carry no service URL. The target is the absolute address that the caller put into
  // the builder with ConstructHTTPURL.
  const auto result = service->Request(*request, DecodeJSON{});
  EXPECT_TRUE(result.has_value()) << result.error().Text();
  return server.OnlyRequest();
}

TEST(OnTheWire, PathParametersAreEncodedAndSlashesAddLevels) {
  FakeServer server;
  // The route is written in its encoded form: the space is %20 and the question mark %3F, while
  // the slash in "a/b" stays and makes two levels.
  server.On("DELETE", "/api/v1/profiles/my%20profile%3F/v1/flows/a/b", Reply::Json(200, "{}"));
  RequestBuilder builder("DELETE");
  // Segments and parameters alternate by position: "v1/profiles", "my profile?", "v1/flows", then
  // "a/b", all after the /api of the base address.
  ASSERT_TRUE(builder.ConstructHTTPURL(server.URL() + "/api", {"v1/profiles", "v1/flows"}, {{"my profile?", "a/b"}})
                  .has_value());
  const auto seen = send(server, builder);
  EXPECT_EQ(seen.method, "DELETE");
  EXPECT_EQ(seen.path, "/api/v1/profiles/my%20profile%3F/v1/flows/a/b");
}

TEST(OnTheWire, QueryMergesWithTheServiceUrlsOwnOrderedByName) {
  FakeServer server;
  server.On("GET", "/api/v1/x", Reply::Json(200, "{}"));
  RequestBuilder builder("GET");
  // The base address brings a query of its own, already encoded. The segment has to go before the
  // question mark, giving /api/v1/x, and "fi+rst" must not be encoded a second time.
  ASSERT_TRUE(builder.ConstructHTTPURL(server.URL() + "/api?z=last&a=fi+rst", {"v1/x"}).has_value());
  // The same name and value added twice must reach the server twice, since parameters are not
  // merged by name.
  builder.AddQuery("version", "2023-01-01").AddQuery("version", "2023-01-01");
  builder.AddQuery("b", "x y");
  // A slice becomes one parameter: "p" and "q" are joined by a comma, which is then encoded,
  // giving list=p%2Cq.
  ASSERT_TRUE(builder.AddQuerySlice("list", nlohmann::json::array({"p", "q"})).has_value());
  const auto seen = send(server, builder);
  // Sorting runs over both sources together, so "a" and "z" from the address enclose the added
  // names. A space in a query value becomes a plus sign, unlike the %20 used in a path.
  EXPECT_EQ(seen.rawQuery, "a=fi+rst&b=x+y&list=p%2Cq&version=2023-01-01&version=2023-01-01&z=last");
}

TEST(OnTheWire, JsonBodyIsCompactWithOneLineFeed) {
  FakeServer server;
  server.On("POST", "/v1/analyze", Reply::Json(200, "{}"));
  RequestBuilder builder("POST");
  ASSERT_TRUE(builder.ConstructHTTPURL(server.URL(), {"v1/analyze"}).has_value());
  builder.AddHeader("Content-Type", "application/json");
  ASSERT_TRUE(builder
                  .SetBodyContentJSON(
                      nlohmann::json{{"text", "a<b & c>d"}, {"annotatorFlows", nlohmann::json::array()}, {"n", 1.5}})
                  .has_value());
  const auto seen = send(server, builder);
  EXPECT_EQ(seen.body, "{\"annotatorFlows\":[],\"n\":1.5,\"text\":\"a\\u003cb \\u0026 c\\u003ed\"}\n");
  EXPECT_EQ(seen.Header("Content-Type"), "application/json");
  // The length has to count the closing line feed as well, because it is part of the body.
  EXPECT_EQ(seen.Header("Content-Length"), std::to_string(seen.body.size()));
}

TEST(OnTheWire, UrlEncodedFormIsOrderedByName) {
  FakeServer server;
  server.On("POST", "/identity/token", Reply::Json(200, "{}"));
  RequestBuilder builder("POST");
  ASSERT_TRUE(builder.ConstructHTTPURL(server.URL(), {"identity/token"}).has_value());
  builder.AddHeader("Content-Type", "application/x-www-form-urlencoded");
  builder.AddFormData("grant_type", "", "", std::string("urn:grant:apikey"));
  // The file name and content type given here leave no trace in a URL-encoded body; just the name
  // and value are sent.
  builder.AddFormData("apikey", "ignored.txt", "text/plain", std::string("k e/y&="));
  builder.AddFormData("response_type", "", "", std::string("cloud_iam"));
  builder.AddFormData("apikey", "", "", std::string("second"));
  const auto seen = send(server, builder);
  // Fields are sorted by name, but the two "apikey" values keep the order in which they were
  // added. In "k e/y&=" the space becomes a plus sign and the other three marks become %2F, %26
  // and %3D.
  EXPECT_EQ(seen.body,
            "apikey=k+e%2Fy%26%3D&apikey=second&grant_type=urn%3Agrant%3Aapikey&"
            "response_type=cloud_iam");
  EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(OnTheWire, MultipartPartsCarryTheirOwnHeaders) {
  vexa::testing::TempDir dir;
  // The length is passed because the text holds a null byte, where a plain literal would end.
  // Eleven counts the ten characters written and the literal's own closing null. The line break
  // followed by two dashes looks like the start of a boundary, so the body must be carried through
  // byte for byte.
  const std::string archive = std::string("PK\x03\x04\0\r\n--x", 11);
  const std::string path = dir.Write("cartridge.zip", archive);

  FakeServer server;
  server.On("POST", "/v1/cartridges", Reply::Json(202, "{}"));
  RequestBuilder builder("POST");
  ASSERT_TRUE(builder.ConstructHTTPURL(server.URL(), {"v1/cartridges"}).has_value());
  builder.AddHeader("Content-Type", "application/json");  // replaced by the multipart type
  builder.AddFormData("archive_file", "filename", "application/octet-stream",
                      std::shared_ptr<std::istream>(std::make_shared<std::istringstream>(archive)));
  // With no file name given, the part takes the last component of the opened path, here
  // "cartridge.zip".
  builder.AddFormData("archive_file", "", "application/octet-stream",
                      OpenFile{std::make_shared<std::ifstream>(path, std::ios::binary), path});
  // A string with a JSON content type is sent as a JSON value: quoted, escaped and closed by a
  // line feed. The "note" field below has no type, so it goes out as it is and without a
  // Content-Type line.
  builder.AddFormData("meta", "", "application/json", std::string("say \"hi\" <now>"));
  builder.AddFormData("note", "", "", std::string("plain text"));
  builder.AddFormData("odd\"name", "a\"b.txt", "", std::string("x"));
  const auto seen = send(server, builder);

  const std::string contentType = seen.Header("Content-Type");
  // This must stop the test on a mismatch, because the next line cuts the header at a fixed
  // offset.
  ASSERT_THAT(contentType, StartsWith("multipart/form-data; boundary="));
  const std::string b = contentType.substr(std::string("multipart/form-data; boundary=").size());
  EXPECT_EQ(b.size(), 60u);
  // The expected body is put together with the boundary read from the header, as the test does not
  // choose it. Parts stay in the order they were added, unlike the sorted URL-encoded form, and
  // the last delimiter ends in two more dashes.
  const std::string expected = "--" + b + "\r\n" +
                               "Content-Disposition: form-data; name=\"archive_file\"; filename=\"filename\"\r\n"
                               "Content-Type: application/octet-stream\r\n\r\n" +
                               archive + "\r\n--" + b + "\r\n" +
                               "Content-Disposition: form-data; name=\"archive_file\"; filename=\"cartridge.zip\"\r\n"
                               "Content-Type: application/octet-stream\r\n\r\n" +
                               archive + "\r\n--" + b + "\r\n" +
                               "Content-Disposition: form-data; name=\"meta\"\r\n"
                               "Content-Type: application/json\r\n\r\n"
                               "\"say \\\"hi\\\" \\u003cnow\\u003e\"\n"
                               "\r\n--" +
                               b + "\r\n" +
                               "Content-Disposition: form-data; name=\"note\"\r\n\r\n"
                               "plain text"
                               "\r\n--" +
                               b + "\r\n" +
                               "Content-Disposition: form-data; name=\"odd\"name\"; filename=\"a\"b.txt\"\r\n\r\n"
                               "x"
                               "\r\n--" +
                               b + "--\r\n";
  EXPECT_EQ(seen.body, expected);
}

}  // namespace
}  // namespace vexa::core
