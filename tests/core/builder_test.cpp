#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/common/common.h"
#include "core/base_service.h"
#include "core/detailed_response.h"
#include "core/helpers.h"
#include "core/request_builder.h"
#include "platform/http/composed_body.h"
#include "platform/http/url.h"
#include "platform/os/input_file.h"
#include "support/temp_dir.h"

namespace vexa::core {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Gives the URL as Build finishes it, with the collected query merged in. A failed Build is
// recorded and yields an empty text, so the caller's comparison fails too instead of reading a
// missing value.
std::string built(RequestBuilder& builder) {
  auto request = builder.Build();
  EXPECT_TRUE(request.has_value()) << request.error().Text();
  return request ? request->URL.String() : std::string();
}

TEST(ConstructHTTPURL, AppendsSegmentsAndParametersAsGiven) {
  struct Case {
    std::string serviceURL;
    std::vector<std::string> segments;
    std::optional<std::vector<std::string>> parameters;
    std::string url;
  };
  // Segments and parameters alternate, so {"v1/a", "b"} with {"1"} gives /v1/a/1/b. An empty
  // segment adds nothing, but a slash at the end of the service URL is kept and leads to a double
  // slash. In a parameter a space becomes %20 and % becomes %25, while a slash passes through and
  // so splits it into two path parts. Escapes already in the service URL are not escaped again,
  // and its query stays at the end.
  const std::vector<Case> cases = {
      {"https://h/api", {"v1/profiles"}, {{"p 1"}}, "https://h/api/v1/profiles/p%201"},
      {"https://h/api/", {"v1/profiles"}, std::nullopt, "https://h/api//v1/profiles"},
      {"https://h", {"v1/flows"}, {{"a/b"}}, "https://h/v1/flows/a/b"},
      {"https://h", {"", "x"}, {{"only"}}, "https://h/only/x"},
      {"https://h", {"v1/a", "b"}, {{"1"}}, "https://h/v1/a/1/b"},
      {"https://h/base%20dir?k=v", {"x"}, std::nullopt, "https://h/base%20dir/x?k=v"},
      {"https://h", {"v1"}, {{"%?#[]é"}}, "https://h/v1/%25%3F%23%5B%5D%C3%A9"},
      {"https://h", {"v1"}, {{"!$&'()*+,;=:@~"}}, "https://h/v1/!$&'()*+,;=:@~"},
      {"http://user:pw@127.0.0.1:8080", {"v1"}, std::nullopt, "http://user:pw@127.0.0.1:8080/v1"},
  };
  for (const auto& c : cases) {
    RequestBuilder builder("GET");
    ASSERT_TRUE(builder.ConstructHTTPURL(c.serviceURL, c.segments, c.parameters).has_value()) << c.serviceURL;
    EXPECT_EQ(built(builder), c.url) << c.serviceURL;
  }
}

TEST(ConstructHTTPURL, RefusesEmptyAndUnparsableServiceURLs) {
  struct Case {
    std::string serviceURL;
    std::string message;
  };
  // Each parse error quotes the service URL and then names the reason. The quoted text is the
  // input as given, even with a raw line break, except that the user and password are left out in
  // the last row.
  const std::vector<Case> cases = {
      {"", "The service URL is required."},
      {"https://h/%zz",
       "There was an error parsing the service URL: parse \"https://h/%zz\": invalid URL escape "
       "\"%zz\""},
      {"https://a b/",
       "There was an error parsing the service URL: parse \"https://a b/\": "
       "invalid character \" \" in host name"},
      {"https://h:80x/",
       "There was an error parsing the service URL: parse \"https://h:80x/\": "
       "invalid port \":80x\" after host"},
      {"://h",
       "There was an error parsing the service URL: parse \"://h\": missing protocol "
       "scheme"},
      {"https://h/\n",
       "There was an error parsing the service URL: parse \"https://h/\n\": "
       "invalid control character in URL"},
      {"https://user:secret@h/%",
       "There was an error parsing the service URL: parse "
       "\"https://h/%\": invalid URL escape \"%\""},
  };
  for (const auto& c : cases) {
    RequestBuilder builder("GET");
    const auto result = builder.ConstructHTTPURL(c.serviceURL, {"v1"});
    ASSERT_FALSE(result.has_value()) << c.serviceURL;
    EXPECT_EQ(result.error().Text(), c.message);
    // A refused service URL leaves the builder without one, so a failed call can't be mistaken for
    // a usable address.
    EXPECT_FALSE(builder.URL.has_value());
  }
}

TEST(RequestBuilder, MergesQueryOrderedByName) {
  RequestBuilder builder("GET");
  ASSERT_TRUE(builder.ConstructHTTPURL("https://h/x?z=1&a=b+c&a=2", {}).has_value());
  builder.AddQuery("version", "2023-01-01").AddQuery("version", "2023-01-01");
  builder.AddQuery("b", "x y&z");
  ASSERT_TRUE(builder.AddQuerySlice("n", nlohmann::json::array({"x", "y"})).has_value());
  // The query of the service URL is decoded and merged with the added parameters, then sorted by
  // name. Values of one name keep their order and duplicates stay, so version appears twice. The
  // list x, y becomes one value joined by a comma, written as x%2Cy, and the space in "x y&z"
  // becomes a plus sign.
  EXPECT_EQ(built(builder), "https://h/x?a=b+c&a=2&b=x+y%26z&n=x%2Cy&version=2023-01-01&version=2023-01-01&z=1");
}

TEST(RequestBuilder, AddQuerySlicePassesConversionErrorsOn) {
  RequestBuilder builder("GET");
  const auto result = builder.AddQuerySlice("n", nlohmann::json("text"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Text(), "The 'slice' parameter must be a slice");
  // The conversion fails before the query is touched, so the builder holds no half-added
  // parameter.
  EXPECT_TRUE(builder.Query.empty());
}

TEST(RequestBuilder, AddHeaderKeepsTheLastValueAndTheNameAsGiven) {
  RequestBuilder builder("GET");
  builder.AddHeader("x-Thing", "1").AddHeader("x-Thing", "2");
  // A second call with the same name replaces the value instead of appending, unlike AddQuery. The
  // name is stored as written, so lookups in this map depend on letter case.
  EXPECT_EQ(builder.Header.at("x-Thing"), std::vector<std::string>{"2"});
  EXPECT_FALSE(builder.Header.contains("X-Thing"));
}

// Reading a stream body consumes it, so this can be called once for each request. The file tests
// rely on that: the parts are read from disk in this call, not in Build.
std::string bodyOf(const Request& request) {
  if (const auto* text = std::get_if<std::string>(&request.Body)) return *text;
  if (const auto* stream = std::get_if<std::shared_ptr<std::istream>>(&request.Body)) {
    std::ostringstream out;
    out << (*stream)->rdbuf();
    return out.str();
  }
  return "<none>";
}

TEST(RequestBuilder, SetBodyContentChoosesByWhatIsPresent) {
  // One row passes this text by address, so it is declared outside the table and outlives the
  // builders that refer to it.
  const std::string referenced = "by reference";
  struct Case {
    const char* name;
    std::optional<nlohmann::json> json;
    std::optional<nlohmann::json> patch;
    Contents other;
    std::string body;  // empty: must fail
    std::string error;
  };
  const std::vector<Case> cases = {
      {"json wins", nlohmann::json{{"b", "<&>"}, {"a", 1}}, nlohmann::json::array(), std::string("text"),
       "{\"a\":1,\"b\":\"\\u003c\\u0026\\u003e\"}\n", ""},
      {"json null falls to patch", nlohmann::json(nullptr), nlohmann::json::array({1}), std::string("t"), "[1]\n", ""},
      {"text", std::nullopt, std::nullopt, std::string("plain"), "plain", ""},
      {"reference to text", std::nullopt, std::nullopt, &referenced, "by reference", ""},
      {"stream", std::nullopt, std::nullopt,
       std::shared_ptr<std::istream>(std::make_shared<std::istringstream>("streamed")), "streamed", ""},
      {"json value is not non-JSON content", std::nullopt, std::nullopt, nlohmann::json(1), "",
       "Invalid type for non-JSON body content: nlohmann::json"},
      {"nothing", std::nullopt, std::nullopt, std::monostate{}, "", "Invalid type for non-JSON body content: <nil>"},
  };
  for (const auto& c : cases) {
    RequestBuilder builder("POST");
    ASSERT_TRUE(builder.ConstructHTTPURL("http://h", {}).has_value());
    const auto set = builder.SetBodyContent("application/json", c.json, c.patch, c.other);
    if (c.body.empty()) {
      ASSERT_FALSE(set.has_value()) << c.name;
      EXPECT_EQ(set.error().Text(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(set.has_value()) << c.name << ": " << set.error().Text();
    auto request = builder.Build();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(bodyOf(*request), c.body) << c.name;
  }
}

TEST(RequestBuilder, UrlEncodedFormRefusesContentsThatAreNotText) {
  RequestBuilder builder("POST");
  ASSERT_TRUE(builder.ConstructHTTPURL("http://h", {}).has_value());
  // This header selects the URL-encoded form. Without it, as in the next test, form data is built
  // as multipart. A number can't stand as text here, and the error names the field it came from.
  builder.AddHeader("Content-Type", "application/x-www-form-urlencoded");
  builder.AddFormData("a", "", "", nlohmann::json(1));
  const auto request = builder.Build();
  ASSERT_FALSE(request.has_value());
  EXPECT_THAT(request.error().Text(), HasSubstr("'a'"));
}

TEST(RequestBuilder, MultipartRefusesContentsOfUnknownKind) {
  RequestBuilder builder("POST");
  ASSERT_TRUE(builder.ConstructHTTPURL("http://h", {}).has_value());
  builder.AddFormData("a", "", "text/plain", nlohmann::json::object());
  const auto request = builder.Build();
  ASSERT_FALSE(request.has_value());
  EXPECT_EQ(request.error().Text(), "Error: unable to determine the type of 'content' provided");
}

// A part whose stream never opened would otherwise go out as an empty upload.
TEST(RequestBuilder, MultipartRefusesPartsWhoseStreamIsNotOpen) {
  vexa::testing::TempDir dir;
  // Nothing creates this file, so the streams opened on it below are in a failed state from the
  // start.
  const std::string missing = dir.Path() + "/missing.zip";
  struct Case {
    const char* name;
    std::string fileName;
    Contents contents;
    std::vector<std::string> named;  // what the message must name
  } cases[] = {
      {"no stream", "archive.zip", std::shared_ptr<std::istream>(), {"'archive_file'", "archive.zip"}},
      {"stream of a file that did not open",
       "archive.zip",
       std::shared_ptr<std::istream>(std::make_shared<std::ifstream>(missing, std::ios::binary)),
       {"'archive_file'", "archive.zip"}},
      {"open file that did not open",
       "",
       OpenFile{std::make_shared<std::ifstream>(missing, std::ios::binary), missing},
       {"'archive_file'", missing}},
      {"open file without a stream", "", OpenFile{nullptr, missing}, {"'archive_file'", missing}},
  };
  for (auto& c : cases) {
    RequestBuilder builder("POST");
    ASSERT_TRUE(builder.ConstructHTTPURL("http://h", {"v1/cartridges"}).has_value());
    builder.AddFormData("archive_file", c.fileName, "application/octet-stream", c.contents);
    // A valid second part does not rescue the request: one part that can't be read makes the whole
    // Build fail.
    builder.AddFormData("note", "", "", std::string("plain text"));
    const auto request = builder.Build();
    ASSERT_FALSE(request.has_value()) << c.name;
    for (const auto& word : c.named) EXPECT_THAT(request.error().Text(), HasSubstr(word)) << c.name;
  }

  // An open file that happens to be empty is an empty part, not an error.
  const std::string empty = dir.Write("empty.zip", "");
  RequestBuilder builder("POST");
  ASSERT_TRUE(builder.ConstructHTTPURL("http://h", {"v1/cartridges"}).has_value());
  builder.AddFormData("archive_file", "", "",
                      OpenFile{std::make_shared<std::ifstream>(empty, std::ios::binary), empty});
  const auto request = builder.Build();
  ASSERT_TRUE(request.has_value()) << request.error().Text();
  // With no file name given, the name comes from the last part of the path. No content type was
  // given either, so the blank line that ends the headers follows at once, then zero bytes of
  // content, then the line break before the closing boundary.
  EXPECT_THAT(bodyOf(*request), HasSubstr("filename=\"empty.zip\"\r\n\r\n\r\n--"));
}

// File parts are not copied into the body but read while it is sent; a failure then names the
// file by the path it was opened with, whichever way it was handed over.
TEST(RequestBuilder, MultipartReadsFilePartsWhileSendingAndNamesThemWhenTheyChange) {
  vexa::testing::TempDir dir;
  struct Case {
    const char* name;
    std::function<Contents(const std::string& path)> contents;
    std::string named;  // how the failure names the part's source; {} for the path
  } cases[] = {
      {"a stream of a file opened by path",
       [](const std::string& path) {
         return std::shared_ptr<std::istream>(std::make_shared<platform::os::InputFile>(path));
       },
       {}},
      {"an open file",
       [](const std::string& path) {
         return OpenFile{std::make_shared<std::ifstream>(path, std::ios::binary), path};
       },
       {}},
      {"some other stream",
       [](const std::string& path) {
         return std::shared_ptr<std::istream>(std::make_shared<std::ifstream>(path, std::ios::binary));
       },
       "the stream of the form field 'archive_file'"},
  };
  for (auto& c : cases) {
    const std::string path = dir.Write(std::string(c.name) + ".zip", "zip bytes");
    RequestBuilder builder("POST");
    ASSERT_TRUE(builder.ConstructHTTPURL("http://h", {"v1/cartridges"}).has_value());
    builder.AddFormData("archive_file", "filename", "application/zip", c.contents(path));
    auto request = builder.Build();
    ASSERT_TRUE(request.has_value()) << c.name << ": " << request.error().Text();
    const auto* stream = std::get_if<std::shared_ptr<std::istream>>(&request->Body);
    ASSERT_NE(stream, nullptr) << c.name << ": the file was copied into memory";
    // The pointer is borrowed from the stream held in the request's body and stays valid as long
    // as the request does. It gives access to Size and ReadFailure, which a plain istream lacks.
    const auto* composed = dynamic_cast<const platform::http::ComposedBody*>(stream->get());
    ASSERT_NE(composed, nullptr) << c.name;
    // "multipart/form-data; boundary=" is 30 characters long, so the rest of the header is the
    // boundary itself.
    const std::string boundary = request->Header.at("Content-Type").front().substr(30);
    const std::string expected = "--" + boundary +
                                 "\r\nContent-Disposition: form-data; name=\"archive_file\"; filename=\"filename\"\r\n"
                                 "Content-Type: application/zip\r\n\r\nzip bytes\r\n--" +
                                 boundary + "--\r\n";
    // The full length is known before the file is read, counting the 9 bytes of "zip bytes"
    // together with the text around them.
    EXPECT_EQ(composed->Size(), expected.size()) << c.name;

    // Shortened after Build has fixed the size but before the body is read, so only 3 of the 9
    // announced bytes are left to send.
    std::filesystem::resize_file(path, 3);
    const std::string read = bodyOf(*request);
    // The closing boundary must be missing, or a receiver could take the shortened upload for a
    // complete one. Reading just stops, and the reason has to be fetched through ReadFailure.
    EXPECT_FALSE(read.ends_with("--\r\n")) << c.name;
    ASSERT_TRUE(composed->ReadFailure()) << c.name;
    const std::string named = c.named.empty() ? "the file '" + path + "'" : c.named;
    EXPECT_EQ(*composed->ReadFailure(), named + " changed while it was being sent: only 3 of its 9 bytes could be read")
        << c.name;
  }
}

TEST(MimeTypes, RecogniseJsonAndJsonPatch) {
  struct Case {
    std::string type;
    bool json;
    bool patch;
  };
  // Letter case and parameters after a semicolon are ignored, but a leading space or a line break
  // in a parameter makes the type unrecognised. JSON Patch is kept apart from JSON, while
  // merge-patch counts as JSON. Other types that end in +json do not.
  const std::vector<Case> cases = {
      {"application/json", true, false},
      {"APPLICATION/JSON; charset=UTF-8", true, false},
      {"application/merge-patch+json", true, false},
      {"application/json;", true, false},
      {"application/json-patch+json", false, true},
      {"Application/Json-Patch+Json;x=y", false, true},
      {"text/json", false, false},
      {"application/vnd.api+json", false, false},
      {"application/jsonx", false, false},
      {" application/json", false, false},
      {"application/json; a=\nb", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsJSONMimeType(c.type), c.json) << c.type;
    EXPECT_EQ(IsJSONPatchMimeType(c.type), c.patch) << c.type;
  }
}

TEST(ConvertSlice, TurnsListsIntoTexts) {
  struct Case {
    nlohmann::json slice;
    std::vector<std::string> texts;
  };
  // Simple elements become one text each, with strings losing their quotes, though an empty string
  // keeps them. An element with a space changes the result for the whole list: the expected texts
  // are the JSON text ["a b","c"] split at its comma, with brackets and quotes left on.
  const std::vector<Case> cases = {
      {nlohmann::json::array({1, 2, 3}), {"1", "2", "3"}},
      {nlohmann::json::array({"a", "b"}), {"a", "b"}},
      {nlohmann::json::array({true, 1.5, ""}), {"true", "1.5", "\"\""}},
      {nlohmann::json::array({"a<b", "x\"y"}), {"a<b", "x\"y"}},
      {nlohmann::json::array({"a b", "c"}), {"[\"a b\"", "\"c\"]"}},
      {nlohmann::json::array(), {}},
  };
  for (const auto& c : cases) {
    const auto texts = ConvertSlice(c.slice);
    ASSERT_TRUE(texts.has_value()) << c.slice.dump();
    EXPECT_EQ(*texts, c.texts) << c.slice.dump();
  }
  EXPECT_EQ(ConvertSlice(nlohmann::json(nullptr)).error().Text(), "The 'slice' parameter cannot be nil");
  EXPECT_EQ(ConvertSlice(nlohmann::json::object()).error().Text(), "The 'slice' parameter must be a slice");
}

TEST(Utilities, IsNilAndSurroundingCharacters) {
  // Nil means absent, not zero or empty: an optional holding 0 and an empty JSON object both count
  // as present.
  EXPECT_TRUE(IsNil(std::optional<int>()));
  EXPECT_FALSE(IsNil(std::optional<int>(0)));
  EXPECT_TRUE(IsNil(std::shared_ptr<int>()));
  EXPECT_TRUE(IsNil(nlohmann::json(nullptr)));
  EXPECT_FALSE(IsNil(nlohmann::json::object()));
  EXPECT_FALSE(IsNil(0));
  for (const std::string bad : {"{x", "\"x", "x}", "x\"", "{", "\""}) {
    EXPECT_TRUE(HasBadFirstOrLastChar(bad)) << bad;
  }
  // Only the first and last characters are examined, so x{y}z passes although it contains braces,
  // and an empty text has nothing to object to.
  for (const std::string good : {"", "x", "x{y}z", "https://h"}) {
    EXPECT_FALSE(HasBadFirstOrLastChar(good)) << good;
  }
  const auto now = GetCurrentTime();
  EXPECT_GT(now, 1700000000);  // a time after 2023, in seconds rather than milliseconds
  // A clock in milliseconds would read above 1700000000000 and break this upper bound.
  EXPECT_LT(now, 100000000000);
}

TEST(UserAgents, NameTheProductAndTheBuild) {
  // Put together from the same helpers the code under test reports, so the comparison holds on
  // each platform. The literal values are checked separately below for one known platform.
  const std::string system = "(lang=cpp; arch=" + BuildArchitecture() + "; os=" + BuildOperatingSystem() +
                             "; cpp.version=" + CompilerVersion() + ")";
  EXPECT_EQ(client::common::GetSystemInfo(), system);
  EXPECT_EQ(client::common::GetUserAgent(), "vexa-cpp-sdk/0.1.1 " + system);
  EXPECT_EQ(buildUserAgent(), "orvane-cpp-sdk-core-4.3.0 (arch=" + BuildArchitecture() +
                                  "; os=" + BuildOperatingSystem() + "; cpp.version=" + CompilerVersion() + ")");
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
  // Clang is excluded from this block because it defines __GNUC__ as well, which would make the
  // expected gcc prefix wrong.
  EXPECT_EQ(BuildArchitecture(), "amd64");
  EXPECT_EQ(BuildOperatingSystem(), "linux");
  EXPECT_THAT(CompilerVersion(), StartsWith("gcc-" + std::to_string(__GNUC__) + "."));
#endif
  const auto headers = client::common::GetSdkHeaders("zantic_zqx", "V1", "GetProfiles");
  EXPECT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers.at("User-Agent"), client::common::GetUserAgent());
}

TEST(DetailedResponseText, ListsTheFieldsInOrderIndentedByFour) {
  DetailedResponse response;
  response.StatusCode = 400;
  response.Headers["Content-Type"] = {"application/json"};
  response.Result = std::make_shared<const platform::json::Document>(
      platform::json::ParseDocument(R"({"message":"a<b","list":[1]})").value());
  response.RawResult = Bytes{'h', 'i'};
  EXPECT_EQ(response.String(),
            "{\n"
            "    \"StatusCode\": 400,\n"
            "    \"Headers\": {\n"
            "        \"Content-Type\": [\n"
            "            \"application/json\"\n"
            "        ]\n"
            "    },\n"
            "    \"Result\": {\n"
            "        \"list\": [\n"
            "            1\n"
            "        ],\n"
            "        \"message\": \"a\\u003cb\"\n"
            "    },\n"
            "    \"RawResult\": \"aGk=\"\n"
            "}\n");
  // Unset fields are still listed, as null, so the text has the same four names for each response.
  EXPECT_EQ(DetailedResponse{}.String(),
            "{\n    \"StatusCode\": 0,\n    \"Headers\": null,\n    \"Result\": null,\n"
            "    \"RawResult\": null\n}\n");
  EXPECT_EQ(response.GetResultAsMap()->Size(), 2u);
  response.Result = Bytes{'t'};
  // Raw bytes are not an object, so the map view is null. Callers have to check it before they
  // read from it.
  EXPECT_EQ(response.GetResultAsMap(), nullptr);
}

}  // namespace
}  // namespace vexa::core
