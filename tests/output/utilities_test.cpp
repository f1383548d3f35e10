#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "output/utilities.h"
#include "platform/json/document.h"
#include "sdk/cirrane/terminal/colors.h"
#include "sdk/cirrane/terminal/ui.h"
#include "support/golden.h"
#include "support/temp_dir.h"
#include "support/tree_values.h"

namespace vexa::output {
namespace {

using Json = nlohmann::json;

// A small tree as the parsed answer that results hold.
core::JsonDocument Doc(const Json& tree) {
  return std::make_shared<const platform::json::Document>(vexa::testing::DocumentOf(tree));
}

// The parsed answer of a result as a tree.
Json TreeOfResult(const core::ResultValue& result) {
  // A result that holds no document, or holds a null one, becomes a marker string. The comparison
  // then fails with readable text instead of following a null pointer.
  const auto* document = std::get_if<core::JsonDocument>(&result);
  return document != nullptr && *document ? vexa::testing::TreeOf((*document)->root()) : Json("(not a document)");
}

// A Utils over string streams.
class UtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedColors_ = sdk::cirrane::terminal::ColorSwitch();
    sdk::cirrane::terminal::SetColorSwitch(false);
  }
  void TearDown() override { sdk::cirrane::terminal::SetColorSwitch(savedColors_); }

  std::string printed(const Json& value, const std::string& format, const std::string& query = "") {
    // Clearing the stream first makes the returned text that of this call alone, so a test may
    // call the helper in a loop.
    out_.str("");
    auto done = utils_.PrintOutput(Doc(value), ParseOutputFormat(format), query);
    EXPECT_TRUE(done.has_value()) << done.error().message;
    return out_.str();
  }

  // The order of these members matters: ui_ is built over the three streams and utils_ over ui_,
  // and members are initialised in the order of declaration.
  std::istringstream in_;
  std::ostringstream out_, err_;
  sdk::cirrane::terminal::TerminalUI ui_{in_, out_, err_};
  Utils utils_{ui_};

 private:
  bool savedColors_ = false;
};

TEST_F(UtilsTest, OnlyJsonAndYamlAreMachineReadable) {
  struct Case {
    const char* format;
    // Letter case is ignored, but nothing is trimmed and there are no aliases: "json " and "yml"
    // count as human-readable, like an empty or unknown name. The same flag decides whether
    // ConfirmRunningCommand prints its "..." line.
    bool human;
  } cases[] = {{"json", false}, {"JSON", false}, {"Yaml", false}, {"yaml", false}, {"table", true},
               {"", true},      {"xml", true},   {"json ", true}, {"yml", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(Utils::OutputIsNotMachineReadable(c.format), c.human) << c.format;
    out_.str("");
    utils_.ConfirmRunningCommand(ParseOutputFormat(c.format));
    EXPECT_EQ(out_.str(), c.human ? "...\n" : "") << c.format;
  }
}

// The error argument, not the status code, separates success from failure: the 404 response
// without an error counts as a success with nothing in it. With an error, a JSON body takes the
// place of the error, and a raw body becomes the error's text.
TEST_F(UtilsTest, GetResultSortsTheOutcomeIntoResultErrorBodyOrError) {
  core::DetailedResponse withJson;
  withJson.StatusCode = 400;
  withJson.Result = Doc(Json{{"error", "bad"}});
  core::DetailedResponse withRaw;
  withRaw.StatusCode = 502;
  withRaw.RawResult = core::Bytes{'<', 'h', '>'};
  core::DetailedResponse empty;
  empty.StatusCode = 404;
  // Present but empty bytes must count as no body. Otherwise the empty text would replace the
  // message that says what went wrong.
  core::DetailedResponse emptyRaw;  // a JSON answer with no body at all
  emptyRaw.StatusCode = 200;
  emptyRaw.RawResult = core::Bytes{};
  core::DetailedResponse ok;
  ok.StatusCode = 200;
  ok.Result = Doc(Json{{"id", "p1"}});
  const core::CallError failure("Not Found");

  struct Case {
    const char* name;
    const core::DetailedResponse* response;
    std::optional<core::CallError> error;
    // In these three fields nullopt means that the part must be absent, so each case also checks
    // that the outcome doesn't land in two places.
    std::optional<Json> result;  // as a JSON value, when present
    std::optional<Json> errorResult;
    std::optional<std::string> errorText;
  } cases[] = {
      {"nothing at all", nullptr, std::nullopt, std::nullopt, std::nullopt,
       "No information was returned from the service."},
      {"success", &ok, std::nullopt, Json{{"id", "p1"}}, std::nullopt, std::nullopt},
      {"success without a result", &empty, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"error without response", nullptr, failure, std::nullopt, std::nullopt, "Not Found"},
      {"error with a JSON body", &withJson, failure, std::nullopt, Json{{"error", "bad"}}, std::nullopt},
      {"error with a raw body", &withRaw, failure, std::nullopt, std::nullopt, "<h>"},
      {"error with an empty answer", &empty, failure, std::nullopt, std::nullopt, "Not Found"},
      {"error with an empty raw body", &emptyRaw,
       core::CallError("An error occurred while unmarshalling the response body: unexpected end of JSON input"),
       std::nullopt, std::nullopt,
       "An error occurred while unmarshalling the response body: unexpected end of JSON input"},
  };
  for (const auto& c : cases) {
    auto got = utils_.GetResult(c.response, c.error, Format::kJson);
    if (c.result) {
      EXPECT_EQ(TreeOfResult(got.result), *c.result) << c.name;
    } else {
      // An absent result is the monostate alternative, not a null document.
      EXPECT_TRUE(std::holds_alternative<std::monostate>(got.result)) << c.name;
    }
    // This has to be an ASSERT, since the comparison below dereferences the optional.
    ASSERT_EQ(got.errorResult.has_value(), c.errorResult.has_value()) << c.name;
    if (c.errorResult) {
      EXPECT_EQ(TreeOfResult(*got.errorResult), *c.errorResult) << c.name;
    }
    ASSERT_EQ(got.error.has_value(), c.errorText.has_value()) << c.name;
    if (c.errorText) {
      EXPECT_EQ(got.error->message, *c.errorText) << c.name;
    }
  }
  EXPECT_EQ(err_.str(), "");  // machine-readable: no banner
  EXPECT_EQ(out_.str(), "");
}

TEST_F(UtilsTest, ErrorBodyInTableOutputPrintsTheBannerBeforeTheTable) {
  core::DetailedResponse response;
  response.StatusCode = 400;
  response.Result = Doc(Json{{"code", 400}, {"message", "bad flow"}});
  auto got = utils_.GetResult(&response, core::CallError("bad flow"), Format::kTable);
  EXPECT_EQ(err_.str(), "FAILED\n\n\n");
  ASSERT_TRUE(got.errorResult.has_value());
  EXPECT_EQ(out_.str(), "");
  ASSERT_TRUE(utils_.PrintOutput(*got.errorResult, Format::kTable, ""));
  EXPECT_EQ(utils_.Exit().kind, ErrorKind::kReported);
  EXPECT_EQ(out_.str(), std::string(13, ' ') + "\ncode      400   \nmessage   bad flow   \n");
}

TEST_F(UtilsTest, AnswerThatDidNotFitItsModelShowsTheDecodingErrorInEveryFormat) {
  core::DetailedResponse response;
  response.StatusCode = 200;
  response.Result = Doc(Json{{"p1", {{"publish", "yes"}}}});
  core::CallError decoding("error unmarshalling property 'publish': wrong type");
  // The kind is what brings the message out in machine-readable formats too. An ordinary error
  // with a JSON body prints nothing in JSON format and only hands back the body.
  decoding.kind = core::CallErrorKind::kDecoding;
  for (const char* format : {"table", "json", "yaml"}) {
    // The error stream collects text across the loop, so it is emptied before each format.
    err_.str("");
    auto got = utils_.GetResult(&response, decoding, ParseOutputFormat(format));
    EXPECT_EQ(err_.str(),
              "FAILED\nError decoding the response received:\n"
              "error unmarshalling property 'publish': wrong type\n\n")
        << format;
    ASSERT_TRUE(got.errorResult.has_value()) << format;
    // The answer is still handed back unchanged, so the caller can show what the service sent
    // beside the reason it didn't fit.
    EXPECT_EQ(TreeOfResult(*got.errorResult), TreeOfResult(response.Result)) << format;
  }
}

TEST_F(UtilsTest, HandleErrorPrintsMessageAndErrorUnchangedAndGivesTheReportedFailure) {
  EXPECT_FALSE(utils_.HandleError(std::nullopt, "ignored").has_value());
  EXPECT_EQ(err_.str(), "");
  const auto reported = utils_.HandleError(Error("100% broken %s"), "Error executing %d command");
  ASSERT_TRUE(reported.has_value());
  EXPECT_EQ(reported->kind, ErrorKind::kReported);
  EXPECT_EQ(err_.str(), "FAILED\nError executing %d command:\n100% broken %s\n\n");
  err_.str("");
  EXPECT_FALSE(utils_.HandleErrorMessageOnly(std::nullopt, "ignored").has_value());
  EXPECT_EQ(err_.str(), "");
  const auto shown = utils_.HandleErrorMessageOnly(Error("hidden"), "Could not configure.");
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->kind, ErrorKind::kReported);
  EXPECT_EQ(err_.str(), "FAILED\nCould not configure.\n\n");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(UtilsTest, OkAndSayWriteToStandardOutput) {
  // Say adds the line end itself and, like the error helpers, leaves "%d" alone.
  utils_.Say("50% done %d");
  utils_.Ok();
  EXPECT_EQ(out_.str(), "50% done %d\nOK\n");
}

TEST_F(UtilsTest, PrintsJsonIndentedWithSortedMembersAndEscapes) {
  const Json value = Json::parse(R"({"id":"p1","name":"<a & b>","description":"d","n":1000000,"e":[],"o":{}})");
  EXPECT_EQ(printed(value, "JSON"),
            "{\n"
            "  \"description\": \"d\",\n"
            "  \"e\": [],\n"
            "  \"id\": \"p1\",\n"
            "  \"n\": 1000000,\n"
            "  \"name\": \"\\u003ca \\u0026 b\\u003e\",\n"
            "  \"o\": {}\n"
            "}\n");
}

TEST_F(UtilsTest, AbsentResultPrintsNullOrNothingToShow) {
  struct Case {
    const char* format;
    // The YAML text ends with a line end of its own and printing adds one more, hence the blank
    // line. An unknown format such as "xml" behaves like "table".
    const char* want;
  } cases[] = {
      {"json", "null\n"}, {"yaml", "null\n\n"}, {"table", "Nothing to show.\n"}, {"xml", "Nothing to show.\n"}};
  for (const auto& c : cases) {
    out_.str("");
    EXPECT_TRUE(utils_.PrintOutput(core::ResultValue{}, ParseOutputFormat(c.format), ""));
    EXPECT_EQ(out_.str(), c.want) << c.format;
  }
}

TEST_F(UtilsTest, ValuesThatLeaveNoColumnShowNothing) {
  // These shapes reach the same message in different ways: "[]" gives no table data, while the
  // objects lose their only member because "url" is skipped in any letter case, and so end up
  // without headers.
  for (const char* json : {R"({"url":"u"})", R"({"URL":"u"})", "[]", "{}", R"([{"url":1}])"}) {
    EXPECT_EQ(printed(Json::parse(json), "table"), "Nothing to show.\n") << json;
  }
}

TEST_F(UtilsTest, QueryRunsBeforeEveryFormat) {
  const Json value = Json::parse(R"({"items":[{"name":"x"},{"name":"y"}],"title":"T"})");
  struct Case {
    const char* format;
    const char* query;
    // The query's result replaces the whole value before formatting, so "missing" prints as null
    // in JSON but as nothing to show in a table. The table header is the query text after its last
    // dot, which is why a pipe stays in it: "items[*].name | length(@)" heads its column "name |
    // length(@)".
    const char* want;
  } cases[] = {
      {"json", "title", "\"T\"\n"},
      {"yaml", "title", "T\n\n"},
      {"table", "title", "title   \nT   \n"},
      {"table", "items[*].name", "name   \nx   \ny   \n"},
      {"table", "missing", "Nothing to show.\n"},
      {"json", "missing", "null\n"},
      {"yaml", "items[0]", "name: x\n\n"},
      {"table", "items[*].name | length(@)", "name | length(@)   \n2   \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(printed(value, c.format, c.query), c.want) << c.format << " " << c.query;
}

TEST_F(UtilsTest, NumbersKeepTheirFormInJsonAndYamlButNotInTableCells) {
  struct Case {
    // One number takes three forms: 1e-7 is "1e-7" in JSON, "1.0e-07" in YAML and "1e-07" in a
    // cell.
    Json count;
    const char* json;
    const char* yaml;  // with a point before an exponent, which YAML 1.1 readers need for a float
    const char* cell;
  } cases[] = {
      {1000000, "1000000", "1000000", "1e+06"},
      {1e-7, "1e-7", "1.0e-07", "1e-07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Json value = Json{{"count", c.count}};
    EXPECT_EQ(printed(value, "json"), std::string("{\n  \"count\": ") + c.json + "\n}\n");
    EXPECT_EQ(printed(value, "yaml"), std::string("count: ") + c.yaml + "\n\n");
    // The blank header line is 5 for "count", 3 between the columns, 0 for the empty last header
    // and 3 at the end, 11 in all.
    EXPECT_EQ(printed(value, "table"), std::string(11, ' ') + "\ncount   " + c.cell + "   \n");
  }
}

TEST_F(UtilsTest, QueryFailuresComeBackWithTheirMessages) {
  const Json value = Json{{"a", "x"}};
  // The unfinished filter fails while the query is compiled. "abs(a)" below compiles, but fails
  // when applied because "a" holds a string. Each stage has its own prefix, and both failures are
  // returned to the caller with nothing printed.
  auto compiled = utils_.PrintOutput(Doc(value), Format::kJson, "a[?");
  ASSERT_FALSE(compiled);
  EXPECT_TRUE(compiled.error().message.starts_with("Error compiling the JmesPath query:\n"))
      << compiled.error().message;
  auto applied = utils_.PrintOutput(Doc(value), Format::kJson, "abs(a)");
  ASSERT_FALSE(applied);
  EXPECT_TRUE(applied.error().message.starts_with("Error applying the JmesPath query to the result:\n"))
      << applied.error().message;
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(UtilsTest, ProcessResponseGivesTheJsonFormOfEveryKindOfResult) {
  // One arena serves every call in this test and is declared first, so values made in it stay
  // valid until the end.
  platform::json::Arena arena;
  EXPECT_TRUE(utils_.ProcessResponse(core::ResultValue{}, arena).IsNull());
  // A parsed answer is itself the value: nothing is copied.
  const core::JsonDocument answer = Doc(Json{{"b", 1}, {"a", Json::array({true})}});
  // Identical asks for the same value, not an equal one, so a deep copy would fail here.
  EXPECT_TRUE(utils_.ProcessResponse(answer, arena).Identical(answer->root()));
  // Bytes are written as JSON writes them: one Base64 string.
  EXPECT_EQ(utils_.ProcessResponse(core::Bytes{'h', 'i', '!'}, arena).AsString(), "aGkh");
  // A null document pointer is a different alternative from an empty result, yet it must give the
  // same null.
  EXPECT_EQ(platform::json::WriteCompact(utils_.ProcessResponse(core::ResultValue(core::JsonDocument()), arena)),
            "null");
}

TEST_F(UtilsTest, JsonFlagValuesComeFromTheTextOrFromAFile) {
  vexa::testing::TempDir dir;
  const std::string file = dir.Write("body.json", R"([{"a":1}])");
  // The text is handed on as it is, without being parsed as JSON; even an empty value comes back
  // unchanged.
  EXPECT_EQ(*utils_.GetJsonStringAsBytes("[1]"), "[1]");
  EXPECT_EQ(*utils_.GetJsonStringAsBytes(""), "");
  EXPECT_EQ(*utils_.GetJsonStringAsBytes("@" + file), R"([{"a":1}])");
  EXPECT_TRUE(utils_.ReadAsFile("@x"));
  // Only the first character counts: a lone "@" already means a file, with an empty path, while
  // "x@" is plain text.
  EXPECT_TRUE(utils_.ReadAsFile("@"));
  EXPECT_FALSE(utils_.ReadAsFile(""));
  EXPECT_FALSE(utils_.ReadAsFile("x@"));
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(UtilsTest, UnreadableFlagFileIsAnErrorNamingIt) {
  // The path after "@" is empty, so opening fails. The error is returned, not printed, and quotes
  // the path so that an empty one is visible.
  auto empty = utils_.GetJsonStringAsBytes("@");
  ASSERT_FALSE(empty);
#ifdef _WIN32
  EXPECT_EQ(empty.error().message, "Error reading file '':\nopen : Path not found.");
#else
  EXPECT_EQ(empty.error().message, "Error reading file '':\nopen : No such file or directory");
#endif
  vexa::testing::TempDir dir;
  auto folder = utils_.GetJsonStringAsBytes("@" + dir.Path());
  ASSERT_FALSE(folder);
#ifdef _WIN32
  // A folder is refused before it is opened, as the file reads of the OS layer do.
  EXPECT_EQ(folder.error().message,
            "Error reading file '" + dir.Path() + "':\nread " + dir.Path() + ": Invalid function.");
#else
  // Here a folder can be opened for reading and fails only at the first read, so the message names
  // "read" where the empty path above names "open".
  EXPECT_EQ(folder.error().message,
            "Error reading file '" + dir.Path() + "':\nread " + dir.Path() + ": Is a directory");
#endif
  EXPECT_EQ(err_.str(), "");
}

TEST_F(UtilsTest, WriteFileCopiesTheStreamAndLeavesItOpen) {
  vexa::testing::TempDir dir;
  const std::string path = dir.Path() + "/out.bin";
  // A large payload with a zero byte near its start would expose a copy that stops at a buffer's
  // end or treats the data as a C string.
  std::string payload(200000, 'z');
  payload[7] = '\0';
  std::istringstream source(payload);
  EXPECT_EQ(utils_.WriteFile(&source, path), std::nullopt);
  EXPECT_EQ(dir.Read("out.bin"), payload);

  // An existing file is truncated.
  std::istringstream shorter("abc");
  EXPECT_EQ(utils_.WriteFile(&shorter, path), std::nullopt);
  EXPECT_EQ(dir.Read("out.bin"), "abc");
  std::istringstream none("");
  // An empty source is no error and still empties the file, which held three bytes before.
  EXPECT_EQ(utils_.WriteFile(&none, path), std::nullopt);
  EXPECT_EQ(dir.Read("out.bin"), "");
}

TEST_F(UtilsTest, WriteFileReportsAMissingSourceAndAnUnopenableFile) {
  vexa::testing::TempDir dir;
  const std::string path = dir.Path() + "/created";
  auto error = utils_.WriteFile(nullptr, path);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message, "interface conversion: file argument is not io.ReadCloser");
  EXPECT_TRUE(dir.Exists("created"));  // created before the source is looked at

  std::istringstream source("x");
  // Missing parent folders are not created; the failed open comes back with the full path.
  error = utils_.WriteFile(&source, dir.Path() + "/no/such/dir/file");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message, "open " + dir.Path() + "/no/such/dir/file: No such file or directory");
}

// Whole tables as the user sees them, kept as golden texts.
TEST_F(UtilsTest, TablesMatchTheirGoldenTexts) {
  struct Case {
    const char* golden;
    const char* json;
    const char* query;
  } cases[] = {
      {"tables/profile_with_annotators.txt",
       R"({"id":"p1","description":"Default profile","annotators":[{"name":"concept_detection","url":"x"},{"name":"negation","version":"2.1"},{"name":"hypothetical","version":"1"}]})",
       ""},
      {"tables/member_per_row.txt",
       R"({"serviceState":"OK","stateDetails":"all good\nreally","hostName":"h1","version":1.5,"url":"u","build":{"n":1}})",
       ""},
      {"tables/concepts.txt",
       R"({"concepts":[{"cui":"C0011849","preferredName":"Diabetes Mellitus","begin":10,"end":18,"score":0.9876},{"cui":"C0020538","preferredName":"高血圧","begin":24,"end":36,"negated":true}]})",
       "concepts"},
  };
  for (const auto& c : cases) {
    // Each case covers one layout: a row per element of the only array, a row per member with a
    // line break inside a cell, and a queried array of objects. In the last one each concept lacks
    // a member the other has, "score" or "negated", and one name uses wide characters that take
    // two columns each.
    EXPECT_EQ(printed(Json::parse(c.json), "table", c.query), vexa::testing::Golden(c.golden)) << c.golden;
  }
}

}  // namespace
}  // namespace vexa::output
