// From a command line and the service's answer to what the user sees: standard output,
// standard error and the exit status, as the dispatch reports them.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/jmespath/jmespath.h"
#include "platform/json/json.h"
#include "plugin/commands/command_harness.h"
#include "plugin/commands/zanticzqxv1/zantic_group.h"

namespace vexa::plugin::commands::testing {
namespace {

// The service's answer to the one request of a run (the token request is answered first).
struct Answered {
  // Method and path go to Answer as they stand and name the one request the run is expected to
  // make besides the token's.
  std::string method;
  std::string path;
  Reply reply;
};

// One row of the table below, filled by position. Swapping out and err would still compile and
// exchange the two expected streams. Both are compared in full, so trailing spaces and newlines
// count.
struct RunCase {
  std::string name;
  std::vector<std::string> args;
  std::optional<Answered> answer;  // none: the run must send nothing
  std::string out;
  std::string err;
  int status = 0;
};

// The members stand in the order name, id, publish, so output sorted by name differs from the body
// as received. The length of 41 bytes also enters the expected text of the cut-short case.
const std::string kProfile = R"({"name":"First","id":"p1","publish":true})";
// Json ends with one newline, yaml with two. In the table below, the first column is as wide as
// "publish" (7) plus 3 spaces, and each value is followed by 3 more; the empty header line is
// therefore 10 + 3 = 13 spaces.
const std::string kProfileJson = "{\n  \"id\": \"p1\",\n  \"name\": \"First\",\n  \"publish\": true\n}\n";
// A member-per-row table: an empty header line, then one row per member in name order.
const std::string kProfileTable =
    "             \n"
    "id        p1   \n"
    "name      First   \n"
    "publish   true   \n";
// Holds both a code and a message, so the case that queries "code" can tell that the query is
// skipped for an error body: the message is still printed.
const std::string kNotFound = R"({"code":404,"message":"Profile nope not found"})";
// Rows append the cause and two newlines. For a 502 with plain text the cause is the body itself;
// the client's own validation errors come under the same heading.
const std::string kProcessing = "FAILED\nError processing the response received, most likely an error response:\n";

Answered profileAnswer(Reply reply) {
  return {"GET", "/api/v1/profiles/p1", std::move(reply)};
}

// Announces the whole body but sends only its first bytes.
Reply cutShort(Reply reply, std::size_t bytes) {
  // Changes its own copy, so the caller's reply stays whole. With 5 of the 41 bytes of kProfile
  // sent, 36 remain, which is the number the cut-short row expects; a longer profile text would
  // change it.
  reply.cutAfter = bytes;
  return reply;
}

// The causes below the runner's own messages are the parser's and the query engine's texts.
std::string parseError(const std::string& text) {
  // Parsing the same text as the command makes the row check the wording around the cause, not the
  // parser's phrasing. Should the text parse after all, the marker ends up in the expected output
  // and the row fails, without error() being read on a success.
  auto parsed = platform::json::Parse(text);
  return parsed ? std::string("(parsed)") : parsed.error().message;
}

std::string compileError(const std::string& query) {
  auto compiled = platform::jmespath::Expression::Compile(query);
  return compiled ? std::string("(compiled)") : compiled.error().message;
}

// Adds nothing to the harness but a suite name; cwd, server, Answer, Run and NewRequests come from
// the base.
class OperationRun : public CommandHarness {};

// Each row runs one command line and compares both streams, the status and the number of requests.
// All rows share one harness, so what a run leaves behind must be collected before the next one
// starts; the last two checks in the loop do that.
TEST_F(OperationRun, OutcomesBecomeOutputErrorsAndStatus) {
  // The progress line belongs to the table format, which an unknown format such as xml also
  // becomes. Its presence shows the order of the checks: a missing required flag fails before it
  // is printed, a bad query or the client's own validation after it, and none of these sends a
  // request. An HTTP error gives status 1 even where standard error stays empty, as for a 404 in
  // json.
  const std::vector<RunCase> cases = {
      {"json holds only the document, members in name order",
       {"zantic", "profile", "--id", "p1", "--output", "json"},
       profileAnswer(Reply::Json(200, kProfile)),
       kProfileJson,
       "",
       0},
      {"the format is chosen without regard to case",
       {"zantic", "profile", "--id", "p1", "--output", "JSON"},
       profileAnswer(Reply::Json(200, kProfile)),
       kProfileJson,
       "",
       0},
      {"yaml ends with an empty line",
       {"zantic", "profile", "--id", "p1", "--output", "Yaml"},
       profileAnswer(Reply::Json(200, kProfile)),
       "id: p1\nname: First\npublish: true\n\n",
       "",
       0},
      {"a table is the default and follows the progress line",
       {"zantic", "profile", "--id", "p1"},
       profileAnswer(Reply::Json(200, kProfile)),
       "...\n" + kProfileTable,
       "",
       0},
      {"any other format is a table",
       {"zantic", "profile", "--id", "p1", "--output", "xml"},
       profileAnswer(Reply::Json(200, kProfile)),
       "...\n" + kProfileTable,
       "",
       0},
      {"a query reduces the result before json",
       {"zantic", "profile", "--id", "p1", "--output", "json", "-j", "name"},
       profileAnswer(Reply::Json(200, kProfile)),
       "\"First\"\n",
       "",
       0},
      {"a query's last segment heads a one-value table",
       {"zantic", "profiles", "--jmes_query", "p1.name"},
       Answered{"GET", "/api/v1/profiles", Reply::Json(200, R"({"p1":)" + kProfile + "}")},
       "...\nname   \nFirst   \n",
       "",
       0},
      {"a query that matches nothing leaves nothing to show",
       {"zantic", "profile", "--id", "p1", "-j", "missing"},
       profileAnswer(Reply::Json(200, kProfile)),
       "...\nNothing to show.\n",
       "",
       0},
      {"a query that does not compile is refused before anything is sent",
       {"zantic", "profile", "--id", "p1", "--output", "json", "-j", "name["},
       std::nullopt,
       "",
       "FAILED\nError compiling the JmesPath query:\n" + compileError("name[") + "\n\n",
       1},
      {"so is it for a table, after the progress line",
       {"zantic", "profiles", "-j", "[[["},
       std::nullopt,
       "...\n",
       "FAILED\nError compiling the JmesPath query:\n" + compileError("[[[") + "\n\n",
       1},
      {"and for a delete, which would delete for nothing shown",
       {"zantic", "profile-delete", "--id", "p1", "-j", "name["},
       std::nullopt,
       "...\n",
       "FAILED\nError compiling the JmesPath query:\n" + compileError("name[") + "\n\n",
       1},
      {"an error body is printed whole, without the query, and fails",
       {"zantic", "profile", "--id", "p1", "--output", "json", "-j", "code"},
       profileAnswer(Reply::Json(404, kNotFound)),
       "{\n  \"code\": 404,\n  \"message\": \"Profile nope not found\"\n}\n",
       "",
       1},
      {"an error body as a table comes under the failure banner",
       {"zantic", "profile", "--id", "p1"},
       profileAnswer(Reply::Json(404, kNotFound)),
       "...\n             \ncode      404   \nmessage   Profile nope not found   \n",
       "FAILED\n\n\n",
       1},
      {"an unhealthy service's body in yaml",
       {"zantic", "status", "--output", "yaml"},
       Answered{"GET", "/api/v1/status/health_check", Reply::Json(503, R"({"serviceState":"ERROR"})")},
       "serviceState: ERROR\n\n",
       "",
       1},
      {"an error answer without JSON shows its text",
       {"zantic", "profile", "--id", "p1", "--output", "json"},
       profileAnswer(Reply::With(502, "text/plain", "upstream is down")),
       "",
       kProcessing + "upstream is down\n\n",
       1},
      {"an answer cut short",
       {"zantic", "profile", "--id", "p1"},
       profileAnswer(cutShort(Reply::Json(200, kProfile), 5)),
       "...\n",
       kProcessing + "An error occurred while reading the response body: transfer closed with 36 bytes "
                     "remaining to read\n\n",
       1},
      {"a success whose body is no JSON has no result",
       {"zantic", "profile", "--id", "p1", "--output", "json"},
       profileAnswer(Reply::With(200, "text/plain", "all fine")),
       "null\n",
       "",
       0},
      {"a success whose JSON body does not parse",
       {"zantic", "profile", "--id", "p1", "--output", "json"},
       profileAnswer(Reply::Json(200, R"({"id":)")),
       "",
       kProcessing + "{\"id\":\n\n",
       1},
      {"a success without a body leaves nothing to show",
       {"zantic", "status"},
       Answered{"GET", "/api/v1/status/health_check", Reply::With(200, "", "")},
       "...\nNothing to show.\n",
       "",
       0},
      {"a delete prints only the success line",
       {"zantic", "profile-delete", "--id", "p1"},
       Answered{"DELETE", "/api/v1/profiles/p1", Reply::Json(200, kProfile)},
       "...\nOK\n",
       "",
       0},
      {"a delete in json has no progress line",
       {"zantic", "flow-delete", "--id", "f1", "--output", "json"},
       Answered{"DELETE", "/api/v1/flows/f1", Reply::Json(200, "{}")},
       "OK\n",
       "",
       0},
      {"the tenant's artifacts are deleted without an answer body",
       {"zantic", "user-specific-artifacts-delete"},
       Answered{"DELETE", "/api/v1/user_data", Reply::With(204, "", "")},
       "...\nOK\n",
       "",
       0},
      {"a refused delete prints the error body instead of the success line",
       {"zantic", "flow-delete", "--id", "f1"},
       Answered{"DELETE", "/api/v1/flows/f1", Reply::Json(404, R"({"code":404})")},
       "...\n          \ncode   404   \n",
       "FAILED\n\n\n",
       1},
      {"a flag value that is no JSON stops before the token is asked for",
       {"zantic", "flow-create", "--annotator-flows", "[1", "--output", "json"},
       std::nullopt,
       "",
       "FAILED\nError parsing flag 'annotator_flows' as JSON:\n" + parseError("[1") + "\n\n",
       1},
      {"the client's own validation stops before the request",
       {"zantic", "cartridge-deploy"},
       std::nullopt,
       "...\n",
       kProcessing + "Archive File must be supplied\n\n",
       1},
      {"a missing required flag shows the usage, then the failure",
       {"zantic", "annotator"},
       std::nullopt,
       "",
       "NAME:\n  annotator - Get details of a specific annotator.\n\n"
       "USAGE:\n  cumulo vexa zantic annotator --id ID\n\n"
       "FLAGS:\n      --id string   Annotator ID.\n\n"
       "GLOBAL FLAGS:\n"
       "  -h, --help                Show help.\n"
       "  -j, --jmes_query string   Provide a JMESPath query to customize output.\n"
       "      --output string       Choose an output format - can be 'json', 'yaml', or 'table'. "
       "(default "
       "\"table\")\n\n"
       "FAILED\nError executing command:\nrequired flag(s) \"id\" not set\n\n",
       1},
      {"a mistyped operation is reported with suggestions and status 0",
       {"zantic", "flo"},
       std::nullopt,
       "Similar commands:\n\tflows, flow-create, flow, flow-update, flow-delete\n\n",
       "FAILED\n'flo' is not a registered command. See 'cumulo vexa zantic help'.\n\n",
       0},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer must be in place before Run sends its request.
    if (c.answer) Answer(c.answer->method, c.answer->path, c.answer->reply);
    const RunOutcome outcome = Run(c.args);
    // EXPECT rather than ASSERT, so a mismatch still lets this row collect its requests and
    // problems and the later rows run.
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.status, c.status);
    // An answered run makes two requests, the token's and its own, so the token is fetched anew
    // for each run. Zero means that not even the token was asked for. Rows expecting 0 follow rows
    // with 2, so the count covers the time since the previous call.
    EXPECT_EQ(NewRequests().size(), c.answer ? 2u : 0u);
    // Comparing with an empty list makes a failure print the problems themselves.
    EXPECT_EQ(server.TakeProblems(), std::vector<std::string>{});
  }
}

TEST_F(OperationRun, NoCredentialsFileEndsEveryOperationWithTheCredentialsMessage) {
  // This is the path the message below names. If the file is already gone, remove returns false
  // and the test goes on.
  std::filesystem::remove(cwd.Path() + "/orvane-credentials.env");
  // Keys in the environment do not count while the file is missing.
  vexa::testing::ScopedEnv env;
  // The URL is the harness's own service, so a command that accepted these values could reach it
  // and would show up in the final request count.
  env.Set("ZQX_SERVICE_URL", ServiceURL()).Set("ZQX_SERVICE_APIKEY", "k");
  const std::string expected =
      "FAILED\nCould not configure the plugin.\n"
      "Credentials for the Zantic Service must be provided.\n"
      "Create a file at " +
      cwd.Path() +
      "/orvane-credentials.env\n"
      "In your credentials file, provide values for the following variables:\n"
      "ZQX_SERVICE_URL=<URL, e.g. " +
      zanticzqxv1::kExampleServiceURL +
      ">\n"
      "ZQX_SERVICE_APIKEY=<API Key>\n"
      "ZQX_SERVICE_VERSION=<YYYY-MM-DD>\n"
      "\n"
      "Refer to the documentation for other options of providing credentials: " +
      zanticzqxv1::kConfigurationDocsURL + "\n\n";
  // One run per output style: the first falls back to a table, the second asks for json, and both
  // must give the identical message.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"zantic", "annotators"}, {"zantic", "status", "--output", "json"}}) {
    SCOPED_TRACE(args[1]);
    const RunOutcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 1);
    // Two arguments mean no --output, hence a table and its progress line, which is printed before
    // the credentials are found missing. The json run has four arguments and leaves standard
    // output empty.
    EXPECT_EQ(outcome.out, args.size() == 2 ? "...\n" : "");
    EXPECT_EQ(outcome.err, expected);
  }
  // Asked once after both runs, so it covers the two together, token requests included.
  EXPECT_TRUE(NewRequests().empty());
}

}  // namespace
}  // namespace vexa::plugin::commands::testing
