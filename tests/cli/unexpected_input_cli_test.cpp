// What the user sees when the service answers unexpectedly or the command line holds more than
// the operation can use: a clear result or a clear cause, never a blank or a wrong one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/service_fixture.h"

namespace vexa::testing {
namespace {

// Each expected error is this prefix plus a cause and a blank line, compared as a whole string, so
// a change to the wording here shows up in every test that uses it.
const std::string kProcessing = "FAILED\nError processing the response received, most likely an error response:\n";

class Answers : public WireCli {};

// A success whose body is no JSON object has no typed result: it prints as one, and the body is
// never shown as if it were the result.
TEST_F(Answers, SuccessWithoutAUsableBodyPrintsAnAbsentResult) {
  struct Case {
    const char* name;
    Reply reply;
  };
  // The first three bodies are not JSON at all, while "null" parses as JSON but holds no object.
  // All four must end alike: status 0 and nothing on standard error.
  const std::vector<Case> answers = {
      {"no content", Reply::With(204, "", "")},
      {"plain text", Reply::With(200, "text/plain", "all good")},
      {"a login page", Reply::With(200, "text/html", "<html>sign in</html>")},
      {"JSON null", Reply::Json(200, "null")},
  };
  // The text differs by format: YAML output ends with an extra blank line, and only the table is
  // preceded by the "..." progress line, so that json and yaml output stays parseable.
  const std::vector<std::pair<std::string, std::string>> formats = {
      {"json", "null\n"}, {"yaml", "null\n\n"}, {"table", "...\nNothing to show.\n"}};
  for (const auto& answer : answers) {
    for (const auto& [format, printed] : formats) {
      SCOPED_TRACE(std::string(answer.name) + ", " + format);
      // Four answers times three formats make twelve runs, each with a server of its own, so a
      // reply scripted for one run cannot serve another. The server must exist before the next
      // steps, because both the token address and the credentials file are built from its URL, and
      // both must be in place before the command starts.
      FakeServer service;
      service.On("POST", "/identity/token", Reply::Json(200, TokenAnswer()));
      service.On("GET", "/api/v1/status/health_check", answer.reply);
      iamBase_ = service.URL();
      WriteCredentials(service.URL() + "/api");
      auto r = Vexa({"zantic", "status", "--output", format});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, printed);
      EXPECT_EQ(r.err, "");
    }
  }
}

// The same kind of body that makes status print null gives "{}" here, because the result of
// profiles is a map and an absent map prints as an empty one.
TEST_F(Answers, AMapResultWithoutABodyIsEmpty) {
  ExpectToken();
  server.On("GET", "/api/v1/profiles", Reply::With(200, "text/plain", "all good"));
  auto r = Vexa({"zantic", "profiles", "--output", "json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{}\n");
}

TEST_F(Answers, AnEmptyJsonBodyNamesTheDecodingFailure) {
  // Unlike the plain text bodies above, an empty body that is declared as JSON is an error: status
  // 200 does not save it.
  const std::string cause = "An error occurred while unmarshalling the response body: unexpected end of JSON input\n\n";
  ExpectToken();
  server.On("GET", "/api/v1/status/health_check", Reply::Json(200, ""));
  auto status = Vexa({"zantic", "status", "--output", "json"});
  EXPECT_EQ(status.status, 1);
  EXPECT_EQ(status.out, "");
  EXPECT_EQ(status.err, kProcessing + cause);

  // The second command runs as a separate process and asks for a token again, so the token answer
  // is scripted once more.
  ExpectToken();
  server.On("DELETE", "/api/v1/profiles/p1", Reply::Json(200, ""));
  auto deleted = Vexa({"zantic", "profile-delete", "--id", "p1"});
  EXPECT_EQ(deleted.status, 1);
  // This command was not given --output json, so its progress line is already on standard output
  // when the decoding fails; the status command above leaves standard output empty.
  EXPECT_EQ(deleted.out, "...\n");
  EXPECT_EQ(deleted.err, kProcessing + cause);
}

TEST_F(Answers, ATokenRefusalWithoutABodyGivesTheReasonPhrase) {
  // The refusal comes from the token endpoint itself, so ExpectToken is not used and no annotators
  // answer is scripted: the run ends at the 'authenticate' step. With no body to quote, the
  // message falls back on "Bad Request", the reason phrase of status 400.
  server.On("POST", "/identity/token", Reply::Json(400, ""));
  auto r = Vexa({"zantic", "annotators", "--output", "json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kProcessing + "An error occurred while performing the 'authenticate' step: Bad Request\n\n");
}

// The call fails to decode (the client's tests see the unmarshalling error); a body that did not
// decode is shown as it came, the way every undecodable answer is.
TEST_F(Answers, JsonThatIsNoObjectFailsToDecode) {
  // Both bodies are valid JSON of the wrong kind, an array and a string. Contrast "null", which
  // counts as an absent result and succeeds.
  for (const std::string body : {"[1,2]", "\"hi\""}) {
    ExpectToken();
    server.On("GET", "/api/v1/status/health_check", Reply::Json(200, body));
    auto r = Vexa({"zantic", "status", "--output", "json"});
    EXPECT_EQ(r.status, 1) << body;
    EXPECT_EQ(r.out, "") << body;
    EXPECT_EQ(r.err, kProcessing + body + "\n\n");
  }
}

// An answer whose member has the wrong type is printed as it came (as an error body), and the
// decoding error on standard error names the member.
TEST_F(Answers, AMemberOfTheWrongTypeIsNamedOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string method, path, body;
    std::string out;     // exactly
    std::string member;  // named in the error
  };
  // The first body has "publish" before "id", but the expected output has "id" first: the printed
  // error body is indented with its keys sorted. In the last case 12.5 is a number, yet "begin"
  // does not take a fraction, and the -j query that would pick out just that value is not applied.
  const std::vector<Case> cases = {
      {{"zantic", "profiles", "--output", "json"},
       "GET",
       "/api/v1/profiles",
       R"({"p1":{"publish":"yes","id":"p1"}})",
       "{\n  \"p1\": {\n    \"id\": \"p1\",\n    \"publish\": \"yes\"\n  }\n}\n",
       "'publish'"},
      // The query is for results; an answer shown as an error body is printed whole.
      {{"zantic", "profiles", "-j", "p1.id"},
       "GET",
       "/api/v1/profiles",
       R"({"p1":{"publish":"yes"}})",
       "...\n        \np1   <Nested Object>   \n",
       "'publish'"},
      {{"zantic", "analyze-with-flow", "--flow-id", "f", "--return-analyzed-text=false", "--body", "x", "--output",
        "json", "-j", "unstructured[0].data.concepts[0].begin"},
       "POST",
       "/api/v1/analyze/f",
       R"({"unstructured":[{"data":{"concepts":[{"begin":12.5}]}}]})",
       "{\n  \"unstructured\": [\n    {\n      \"data\": {\n        \"concepts\": [\n          {\n"
       "            \"begin\": 12.5\n          }\n        ]\n      }\n    }\n  ]\n}\n",
       "'begin'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ExpectToken();
    server.On(c.method, c.path, Reply::Json(200, c.body));
    auto r = Vexa(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    // Only the fixed start of the message and the quoted member name are checked, which leaves the
    // wording between them free to change.
    EXPECT_TRUE(r.err.starts_with("FAILED\nError decoding the response received:\nerror unmarshalling")) << r.err;
    EXPECT_NE(r.err.find(c.member), std::string::npos) << r.err;
  }
}

class CommandLine : public WireCli {};

// Nothing is scripted on the server: a request would be reported as unmatched.
TEST_F(CommandLine, WordsBesidesTheFlagsAreRefusedBeforeAnythingIsSent) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // A boolean flag does not consume the next word, so in "--publish false" the word "false" is
  // left over. The hint repeats the word that was given, hence "=true" in the third case. With
  // several leftover words the first is the one named: "p2", not "p3".
  const std::vector<Case> cases = {
      {{"zantic", "profile-create", "--id", "p", "--publish", "false"},
       R"(unexpected argument "false" after --publish: a boolean flag takes its value after "=", as in --publish=false)"},
      {{"zantic", "analyze", "--return-analyzed-text", "false", "--unstructured", "[]"},
       R"(unexpected argument "false" after --return-analyzed-text: a boolean flag takes its value after "=", as in --return-analyzed-text=false)"},
      {{"zantic", "analyze-with-flow", "--flow-id", "f", "--debug-text-restore", "true", "--body", "x"},
       R"(unexpected argument "true" after --debug-text-restore: a boolean flag takes its value after "=", as in --debug-text-restore=true)"},
      {{"zantic", "cartridge-deploy", "--update", "false"},
       R"(unexpected argument "false" after --update: a boolean flag takes its value after "=", as in --update=false)"},
      {{"zantic", "profile-delete", "--id", "p1", "p2", "p3"},
       R"(unexpected argument "p2": "vexa zantic profile-delete" takes no arguments besides its flags (a boolean flag takes its value after "=", as in --flag=false))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    auto r = Vexa(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.ends_with("FAILED\nError executing command:\n" + c.error + "\n\n")) << r.err;
  }
  // The fixture's server is shared by all cases of the loop, so this one check covers every run,
  // token requests included.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CommandLine, APathValueThatWouldAddressAnotherResourceIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Appended to /api/v1/profiles/, "../flows/f1" would resolve to /api/v1/flows/f1 and delete a
  // flow instead of a profile; an empty value would leave the path of the whole collection.
  const std::vector<Case> cases = {
      {{"zantic", "profile-delete", "--id", ""},
       "Invalid value for flag '--id':\nthe value is empty, but it must name one object"},
      {{"zantic", "profile-delete", "--id", "../flows/f1"},
       "Invalid value for flag '--id':\nthe value \"../flows/f1\" has a \"..\" segment, which "
       "would address another path"},
      {{"zantic", "flow", "--id", "a/./b"},
       "Invalid value for flag '--id':\nthe value \"a/./b\" has a \".\" segment, which would "
       "address another path"},
      {{"zantic", "analyze-with-flow", "--flow-id", "..", "--return-analyzed-text=false", "--body", "x"},
       "Invalid value for flag '--flow-id':\nthe value \"..\" has a \"..\" segment, which would "
       "address another path"},
  };
  for (const auto& c : cases) {
    // The value under test must stay the fourth word of each case, or the trace names something
    // else.
    SCOPED_TRACE(c.args[3]);
    auto r = Vexa(c.args);
    EXPECT_EQ(r.status, 1);
    // The progress line is already out here, whereas leftover words are refused before it is
    // printed.
    EXPECT_EQ(r.out, "...\n");
    EXPECT_EQ(r.err, "FAILED\n" + c.error + "\n\n");
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CommandLine, ASlashInAPathValueStillAddsALevel) {
  ExpectToken();
  // The slash reaches the server unescaped as a path separator, and "b..c" is accepted because
  // ".." counts only when it is a whole segment.
  server.On("DELETE", "/api/v1/profiles/a/b..c", Reply::With(204, "", ""));
  auto r = Vexa({"zantic", "profile-delete", "--id", "a/b..c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "...\nOK\n");
}

TEST_F(CommandLine, AnArchiveThatIsADirectoryIsRefusedWithTheSystemsReason) {
  // Writing a file inside it is what makes "bundle" a directory.
  cwd.Write("bundle/inside.txt", "x");
  auto r = Vexa({"zantic", "cartridge-create", "--archive-file", "bundle"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "FAILED\nError opening file 'bundle':\nopen bundle: Is a directory\n\n");
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CommandLine, ModelsInsideARequestBodyKeepTheirFieldOrder) {
  ExpectToken();
  server.On("POST", "/api/v1/flows", Reply::Json(200, R"({"id":"f1"})"));
  auto r =
      Vexa({"zantic", "flow-create", "--id", "f1", "--annotator-flows", R"([{"profile":"x"}])", "--output", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // "profile" comes before "flow", which alphabetical order would reverse, and the unset "flow" is
  // sent as null rather than left out.
  EXPECT_EQ(ServiceRequest().body, R"({"annotatorFlows":[{"profile":"x","flow":null}],"id":"f1"})"
                                   "\n");
}

// "vexa ... | head -1": the reader may be gone before everything is written.
TEST(ClosedPipe, WritesToAGoneReaderAreIgnored) {
  // The first element spells out its type because the element type of the list is deduced from it;
  // the bare braces of the second could not supply one.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"SendMetadata"}, {"zantic", "--help"}}) {
    TempDir home;
    ProcessOptions options;
    options.args = args;
    options.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", home.Path()}};
    options.stdoutReaderGone = true;
    auto r = RunProcess(VEXA_BINARY, options);
    // On POSIX a write to a pipe without a reader raises SIGPIPE, which by default ends the
    // process, or fails with EPIPE. Status 0 and an empty standard error rule out both a death by
    // signal and a reported write error.
    EXPECT_EQ(r.status, 0) << args.front() << ": " << r.err;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace vexa::testing
