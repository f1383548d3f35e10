// From the words of a command line to the request each operation sends, or to the exact error
// (text and kind) that stops it before anything is sent.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/zanticzqxv1/zantic_zqx_v1.h"
#include "core/model_walk.h"
#include "platform/json/document.h"
#include "platform/json/json.h"
#include "plugin/commands/command_harness.h"

namespace vexa::plugin::commands::testing {
namespace {

using Json = nlohmann::json;
namespace zqx = client::zanticzqxv1;

// Ends the query of every request in the table except the status ones, which have none. Other
// parameters come before it, as in "update=false&version=2023-06-01".
const std::string kVersionQuery = std::string("version=") + kServiceVersion;
// This list and the two below serve both as flag values and, spliced in unchanged, as parts of
// expected bodies. Each is an array of one object, because the flags that take them refuse a bare
// object.
const std::string kText = R"([{"text":"Patient has lung cancer."}])";
const std::string kFlow = R"([{"flow":{"elements":[{"annotator":{"name":"concept_detection"}}],"async":false}}])";
const std::string kAnnotators = R"([{"name":"concept_detection","parameters":{"libraries":["umls.latest"]}}])";
// The archive bytes include a NUL and a byte that is no text, so that nothing may treat them
// as a string.
const std::string kArchive("PK\x03\x04 cartridge \x00\xff end", 22);
// The system's own words for a missing file and for a folder opened as a file.
#ifdef _WIN32
const std::string kNoSuchFile = "File not found.";
const std::string kOpeningAFolder = "Permission denied";
#else
// Each of these texts ends an expected message, after the file name: "open missing.json: No such
// file or directory". The comparison is exact, so the words must be those of the system the test
// runs on.
const std::string kNoSuchFile = "No such file or directory";
const std::string kOpeningAFolder = "Is a directory";
#endif

// The request the operation sent.
struct Sent {
  // Method and path are used twice: to script the server's answer before the run and to check the
  // request after it.
  std::string method;
  // Starts with "/api", which comes from the service URL in the credentials file, and is in
  // escaped form: the ID "my profile" appears as "my%20profile".
  std::string path;
  // Without the leading "?", and empty when the operation sends no parameters.
  std::string query;
  // With contentType "application/json" the body is compared as JSON; "multipart" means an
  // upload whose only part holds `body`; any other type is compared byte for byte, and with
  // no type there must be neither a body nor a Content-Type.
  std::string contentType;
  // For an upload this holds the file's bytes alone; expectSent adds the part's header and the
  // boundary lines around them.
  std::string body;
};

// The error the command returned; nothing was sent.
struct Refused {
  // The whole text, line breaks included, since it is compared for equality and not searched for a
  // fragment.
  std::string message;
  // Separates a wrong command line from a value that cannot be used: leaving out --id is kUsage,
  // while giving an empty --id is kLocalInput.
  ErrorKind kind;
};

// A request without a body.
Sent bodiless(std::string method, std::string path, std::string query) {
  // The empty content type is what makes expectSent demand that there is neither a body nor a
  // Content-Type header.
  return {std::move(method), std::move(path), std::move(query), "", ""};
}

struct ParseCase {
  // Shown with each failure of the case, so it should say which behaviour the case pins down.
  std::string name;
  // Starts with the command group, "zantic" or its alias "zqx"; the program's own name is not part
  // of it.
  std::vector<std::string> args;
  // The alternative held here steers the loop: Sent has an answer scripted and expects two
  // requests, Refused has none scripted and expects no request at all.
  std::variant<Sent, Refused> expected;
};

// The causes below the runner's own messages are the parser's and the decoder's texts.
std::string parseError(const std::string& text) {
  // Runs the real parser on the same bad text as the case, so the table fixes the words around the
  // cause without repeating the parser's own wording.
  auto parsed = platform::json::Parse(text);
  // Should the text parse after all, "(parsed)" lands in the expected message and the case fails
  // in plain sight instead of passing by chance.
  return parsed ? std::string("(parsed)") : parsed.error().message;
}

template <class Model>
std::string modelError(const std::string& element) {
  // Only receives the decoded model, which is then dropped; the error is what counts.
  std::optional<Model> model;
  // Takes a single element, not the list given to the flag: for [{"name":5}] the caller passes
  // {"name":5}, because the expected cause is the decoder's message for that element.
  auto parsed = platform::json::ParseDocument(element);
  if (!parsed) return parsed.error().message;
  auto decoded = core::UnmarshalAs<Model>(parsed->root(), model);
  // As in parseError, a text that unexpectedly fits the model yields a marker that no real error
  // message is expected to match.
  return decoded ? std::string("(decoded)") : decoded.error().message;
}

const char* kindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kGeneral:
      return "general";
    case ErrorKind::kUsage:
      return "usage";
    case ErrorKind::kConfiguration:
      return "configuration";
    case ErrorKind::kServiceAnswer:
      return "service answer";
    case ErrorKind::kLocalInput:
      return "local input";
    case ErrorKind::kReported:
      return "reported";
    case ErrorKind::kStopped:
      return "stopped";
  }
  return "?";
}

// Adds the check of a sent request to the harness. It returns nothing because ASSERT macros may
// only be used in functions that return void.
class OperationParse : public CommandHarness {
 protected:
  void expectSent(const Sent& want, const std::vector<RecordedRequest>& requests) {
    // Must stop here on a wrong count, as the lines below index both requests. The ASSERT leaves
    // only this function; the test's loop goes on with the next case.
    ASSERT_EQ(requests.size(), 2u) << "a token request, then the operation's";
    const RecordedRequest& token = requests[0];
    // The token has to be fetched before the operation is sent, so the order of the two requests
    // is part of the check.
    EXPECT_EQ(token.method + " " + token.path, "POST /identity/token");
    const RecordedRequest& sent = requests[1];
    EXPECT_EQ(sent.method, want.method);
    EXPECT_EQ(sent.path, want.path);
    // Compares the query as it was sent, so the order of the parameters matters too:
    // debug_text_restore, return_analyzed_text, version.
    EXPECT_EQ(sent.rawQuery, want.query);
    // Comparing the list of all values, and not just one, also catches a header that was sent
    // twice. The expected value is "Bearer tok-123", with the token from the scripted answer.
    EXPECT_EQ(sent.HeaderValues("Authorization"), std::vector<std::string>{std::string("Bearer ") + kAccessToken});
    if (want.contentType.empty()) {
      // The header must be absent, not merely empty; status and the GET and DELETE operations end
      // up here.
      EXPECT_FALSE(sent.HasHeader("Content-Type")) << sent.Header("Content-Type");
      EXPECT_EQ(sent.body, "");
    } else if (want.contentType == "application/json") {
      EXPECT_EQ(sent.Header("Content-Type"), want.contentType);
      // With false as the last argument a malformed body gives a discarded value instead of an
      // exception. That value equals no JSON, so the comparison below fails and prints the raw
      // body.
      const Json body = Json::parse(sent.body, nullptr, false);
      // Compared as JSON values, so blanks and the order of an object's members do not matter,
      // while a missing or an extra member does.
      EXPECT_EQ(body, Json::parse(want.body)) << sent.body;
    } else if (want.contentType == "multipart") {
      const std::string type = sent.Header("Content-Type");
      const std::string prefix = "multipart/form-data; boundary=";
      // Has to hold before the next line cuts the prefix off: substr throws when the header is
      // shorter than the prefix.
      ASSERT_TRUE(type.starts_with(prefix)) << type;
      // Read back from the header, so any boundary is accepted as long as the header and the body
      // use the same one.
      const std::string boundary = type.substr(prefix.size());
      // The full body is spelled out, so a second part or another part header would fail. The file
      // name sent is the fixed word "filename", not the name on disk such as cartridge.zip.
      EXPECT_EQ(sent.body, "--" + boundary +
                               "\r\nContent-Disposition: form-data; name=\"archive_file\"; filename=\"filename\""
                               "\r\n\r\n" +
                               want.body + "\r\n--" + boundary + "--\r\n");
    } else {
      // Used for text/plain and text/markdown. The body is compared byte for byte, which shows
      // that "@flows.json" goes out as these very characters and not as the file's contents.
      EXPECT_EQ(sent.Header("Content-Type"), want.contentType);
      EXPECT_EQ(sent.body, want.body);
    }
  }
};

// All cases share one fixture, and with it one server, one working directory and the three files
// written first. Requests pile up on the server over the loop, so each case must look only at
// those it caused itself.
TEST_F(OperationParse, FlagsBecomeTheRequestOrAnErrorBeforeAnythingIsSent) {
  // The harness has already made cwd the current directory, so the cases can name these files
  // without a path, as in "@annotators.json".
  cwd.Write("annotators.json", kAnnotators);
  cwd.Write("flows.json", kFlow);
  // No real archive is needed, as the test only checks that these bytes arrive unchanged.
  cwd.Write("cartridge.zip", kArchive);
  // The "/api" comes from ServiceURL(); the operation itself adds the rest.
  const std::string profiles = "/api/v1/profiles";
  const std::string flows = "/api/v1/flows";
  // The body expected from both profile-create and profile-update when every flag is given, though
  // the version flag is called --create-profile-version in the one and --version in the other. Its
  // publish is false, which shows that a false value is sent and not left out.
  const std::string allProfile =
      R"({"annotators":[{"name":"concept_detection","parameters":{"libraries":["umls.latest"]}}],"cartridgeId":"c",)"
      R"("description":"d","id":"p1","name":"First","publish":false,"publishedDate":"2024-01-01","version":"1.0"})";
  // Does the same for flow-create and flow-update. Here publish is true, given once as
  // --publish=true and once as the bare flag, and both must lead to the same body.
  const std::string allFlow = R"({"annotatorFlows":)" + kFlow +
                              R"(,"cartridgeId":"c","description":"d","id":"f1","name":"F","publish":true,)"
                              R"("publishedDate":"2024-01-01","version":"2.0"})";
  // Shared by the cases that pass an object where a list is wanted. The text before it names the
  // flag, so the cause is the same for annotators and unstructured.
  const std::string notArray = "expected a JSON array but found object";

  // Each entry holds a name, the words of the command line and the expected outcome. Values that
  // are themselves JSON are passed as one word, just as a shell would hand over a quoted argument.
  // A new operation needs only entries here, as the loop below treats all of them alike.
  const std::vector<ParseCase> cases = {
      // profiles
      {"profiles", {"zantic", "profiles"}, bodiless("GET", profiles, kVersionQuery)},
      {"profile-create copies every flag to its own member",
       {"zantic", "profile-create", "--id", "p1", "--name", "First", "--description", "d", "--published-date",
        "2024-01-01", "--publish=false", "--create-profile-version", "1.0", "--cartridge-id", "c", "--annotators",
        kAnnotators},
       Sent{"POST", profiles, kVersionQuery, "application/json", allProfile}},
      {"profile-create without flags sends the empty object",
       {"zantic", "profile-create"},
       Sent{"POST", profiles, kVersionQuery, "application/json", "{}"}},
      {"a boolean flag alone is true; an empty text is still given",
       {"zantic", "profile-create", "--publish", "--name="},
       Sent{"POST", profiles, kVersionQuery, "application/json", R"({"name":"","publish":true})"}},
      {"@ reads the JSON value from a file in the working directory",
       {"zantic", "profile-create", "--annotators", "@annotators.json"},
       Sent{"POST", profiles, kVersionQuery, "application/json", R"({"annotators":)" + kAnnotators + "}"}},
      {"profile-create has no --version flag",
       {"zantic", "profile-create", "--version", "1.0"},
       Refused{"unknown flag: --version", ErrorKind::kUsage}},
      {"a boolean's value after a blank is a word left over",
       {"zantic", "profile-create", "--publish", "false"},
       Refused{"unexpected argument \"false\" after --publish: a boolean flag takes its value "
               "after \"=\", as in "
               "--publish=false",
               ErrorKind::kUsage}},
      {"a JSON value that is no array",
       {"zantic", "profile-create", "--annotators", R"({"name":"x"})"},
       Refused{"Error parsing flag 'annotators' as JSON:\n" + notArray, ErrorKind::kLocalInput}},
      {"an element that does not fit the model",
       {"zantic", "profile-create", "--annotators", R"([{"name":5}])"},
       Refused{"Error parsing flag 'annotators' as model 'Annotator':\n" + modelError<zqx::Annotator>(R"({"name":5})"),
               ErrorKind::kLocalInput}},
      {"@ naming a missing file",
       {"zantic", "profile-create", "--annotators", "@missing.json"},
       Refused{"Error reading file 'missing.json':\nopen missing.json: " + kNoSuchFile, ErrorKind::kLocalInput}},
      {"profile", {"zantic", "profile", "--id", "p1"}, bodiless("GET", profiles + "/p1", kVersionQuery)},
      {"an ID is escaped in the path",
       {"zantic", "profile", "--id", "my profile"},
       bodiless("GET", profiles + "/my%20profile", kVersionQuery)},
      {"profile without --id", {"zantic", "profile"}, Refused{"required flag(s) \"id\" not set", ErrorKind::kUsage}},
      {"an ID with a .. segment",
       {"zantic", "profile", "--id", "../flows"},
       Refused{"Invalid value for flag '--id':\nthe value \"../flows\" has a \"..\" segment, which "
               "would address "
               "another path",
               ErrorKind::kLocalInput}},
      {"an empty ID",
       {"zantic", "profile-delete", "--id", ""},
       Refused{"Invalid value for flag '--id':\nthe value is empty, but it must name one object",
               ErrorKind::kLocalInput}},
      {"profile-update puts the ID in the path and the body",
       {"zantic", "profile-update", "--id", "p1", "--published-date", "2020-01-01"},
       Sent{"PUT", profiles + "/p1", kVersionQuery, "application/json", R"({"id":"p1","publishedDate":"2020-01-01"})"}},
      {"profile-update copies every flag to its new member",
       {"zantic", "profile-update", "--id", "p1", "--name", "First", "--description", "d", "--published-date",
        "2024-01-01", "--publish=false", "--version", "1.0", "--cartridge-id", "c", "--annotators", "@annotators.json"},
       Sent{"PUT", profiles + "/p1", kVersionQuery, "application/json", allProfile}},
      {"profile-update names its list new_annotators",
       {"zantic", "profile-update", "--id", "p1", "--annotators", "x"},
       Refused{"Error parsing flag 'new_annotators' as JSON:\n" + parseError("x"), ErrorKind::kLocalInput}},
      {"profile-delete",
       {"zantic", "profile-delete", "--id", "p1"},
       bodiless("DELETE", profiles + "/p1", kVersionQuery)},

      // flows
      {"flows", {"zantic", "flows"}, bodiless("GET", flows, kVersionQuery)},
      {"flow-create copies every flag to its own member",
       {"zantic", "flow-create", "--id", "f1", "--name", "F", "--description", "d", "--published-date", "2024-01-01",
        "--publish=true", "--create-flows-version", "2.0", "--cartridge-id", "c", "--annotator-flows", kFlow},
       Sent{"POST", flows, kVersionQuery, "application/json", allFlow}},
      {"flow-create's flows that do not fit the model",
       {"zantic", "flow-create", "--annotator-flows", R"([{"flow":3}])"},
       Refused{"Error parsing flag 'annotator_flows' as model 'AnnotatorFlow':\n" +
                   modelError<zqx::AnnotatorFlow>(R"({"flow":3})"),
               ErrorKind::kLocalInput}},
      {"flow", {"zantic", "flow", "--id", "f1"}, bodiless("GET", flows + "/f1", kVersionQuery)},
      {"flow-update copies every flag to its new member",
       {"zantic", "flow-update", "--id", "f1", "--name", "F", "--description", "d", "--published-date", "2024-01-01",
        "--publish", "--version", "2.0", "--cartridge-id", "c", "--annotator-flows", "@flows.json"},
       Sent{"PUT", flows + "/f1", kVersionQuery, "application/json", allFlow}},
      {"flow-update names its list new_annotator_flows",
       {"zantic", "flow-update", "--id", "f1", "--annotator-flows", "["},
       Refused{"Error parsing flag 'new_annotator_flows' as JSON:\n" + parseError("["), ErrorKind::kLocalInput}},
      {"flow-delete", {"zantic", "flow-delete", "--id", "f1"}, bodiless("DELETE", flows + "/f1", kVersionQuery)},

      // analysis
      {"analyze sends both lists and only the booleans given",
       {"zantic", "analyze", "--unstructured", kText, "--annotator-flows", kFlow, "--debug-text-restore=false"},
       Sent{"POST", "/api/v1/analyze", "debug_text_restore=false&" + kVersionQuery, "application/json",
            R"({"annotatorFlows":)" + kFlow + R"(,"unstructured":)" + kText + "}"}},
      {"analyze reports the flows first when both lists are malformed",
       {"zantic", "analyze", "--unstructured", "{", "--annotator-flows", "[1"},
       Refused{"Error parsing flag 'annotator_flows' as JSON:\n" + parseError("[1"), ErrorKind::kLocalInput}},
      {"analyze with an empty list text",
       {"zantic", "analyze", "--unstructured", "", "--annotator-flows", kFlow},
       Refused{"Error parsing flag 'unstructured' as JSON:\n" + parseError(""), ErrorKind::kLocalInput}},
      {"analyze with an object for the list",
       {"zantic", "analyze", "--unstructured", R"({"text":"x"})"},
       Refused{"Error parsing flag 'unstructured' as JSON:\n" + notArray, ErrorKind::kLocalInput}},
      {"analyze-with-flow sends the text as it is, the false boolean too",
       {"zantic", "analyze-with-flow", "--flow-id", "f1", "--return-analyzed-text=false", "--body",
        "Patient is diabetic."},
       Sent{"POST", "/api/v1/analyze/f1", "return_analyzed_text=false&" + kVersionQuery, "text/plain",
            "Patient is diabetic."}},
      {"analyze-with-flow does not read a file for @ and keeps the content type",
       {"zantic", "analyze-with-flow", "--flow-id", "f1", "--return-analyzed-text", "--body", "@flows.json",
        "--content-type", "text/markdown", "--debug-text-restore"},
       Sent{"POST", "/api/v1/analyze/f1", "debug_text_restore=true&return_analyzed_text=true&" + kVersionQuery,
            "text/markdown", "@flows.json"}},
      {"analyze-with-flow without --return-analyzed-text",
       {"zantic", "analyze-with-flow", "--flow-id", "f1"},
       Refused{"required flag(s) \"return-analyzed-text\" not set", ErrorKind::kUsage}},
      {"analyze-with-flow without both required flags",
       {"zantic", "analyze-with-flow"},
       Refused{"required flag(s) \"flow-id\", \"return-analyzed-text\" not set", ErrorKind::kUsage}},
      {"a flow ID with a . segment",
       {"zantic", "analyze-with-flow", "--flow-id", "a/./b", "--return-analyzed-text"},
       Refused{"Invalid value for flag '--flow-id':\nthe value \"a/./b\" has a \".\" segment, "
               "which would address "
               "another path",
               ErrorKind::kLocalInput}},

      // annotators, cartridges, health, tenant artifacts
      {"annotators", {"zantic", "annotators"}, bodiless("GET", "/api/v1/annotators", kVersionQuery)},
      {"annotator",
       {"zantic", "annotator", "--id", "negation"},
       bodiless("GET", "/api/v1/annotators/negation", kVersionQuery)},
      {"user-specific-artifacts-delete",
       {"zantic", "user-specific-artifacts-delete"},
       bodiless("DELETE", "/api/v1/user_data", kVersionQuery)},
      {"cartridges", {"zantic", "cartridges"}, bodiless("GET", "/api/v1/cartridges", kVersionQuery)},
      {"cartridge-create uploads the file",
       {"zantic", "cartridge-create", "--archive-file", "cartridge.zip"},
       Sent{"POST", "/api/v1/cartridges", kVersionQuery, "multipart", kArchive}},
      {"cartridge-update uploads the file",
       {"zantic", "cartridge-update", "--archive-file", "cartridge.zip"},
       Sent{"PUT", "/api/v1/cartridges", kVersionQuery, "multipart", kArchive}},
      {"cartridge", {"zantic", "cartridge", "--id", "c1"}, bodiless("GET", "/api/v1/cartridges/c1", kVersionQuery)},
      {"cartridge-deploy sends a false update",
       {"zantic", "cartridge-deploy", "--archive-file", "cartridge.zip", "--update=false"},
       Sent{"POST", "/api/v1/deploy", "update=false&" + kVersionQuery, "multipart", kArchive}},
      {"cartridge-deploy with a missing archive",
       {"zantic", "cartridge-deploy", "--archive-file", "missing.zip"},
       Refused{"Error opening file 'missing.zip':\nopen missing.zip: No such file or directory",
               ErrorKind::kLocalInput}},
      {"cartridge-create with a directory for the archive",
       {"zantic", "cartridge-create", "--archive-file", "."},
       Refused{"Error opening file '.':\nopen .: " + kOpeningAFolder, ErrorKind::kLocalInput}},
      {"status sends no version", {"zantic", "status"}, bodiless("GET", "/api/v1/status/health_check", "")},
      {"the alias and the group's flags reach the operation",
       {"zqx", "status", "--output", "json", "-j", "x"},
       bodiless("GET", "/api/v1/status/health_check", "")},
      {"an operation takes no words",
       {"zantic", "annotators", "extra"},
       Refused{"unexpected argument \"extra\": \"vexa zantic annotators\" takes no arguments "
               "besides its flags (a "
               "boolean flag takes its value after \"=\", as in --flag=false)",
               ErrorKind::kUsage}},
  };

  // Each round scripts the answer, runs the command, collects the new requests and then compares;
  // the first three steps depend on that order.
  for (const auto& c : cases) {
    // Adds the case's name to every failure in this round, those raised inside expectSent
    // included.
    SCOPED_TRACE(c.name);
    if (const auto* sent = std::get_if<Sent>(&c.expected)) {
      // Has to be in place before Parse, which sends the request at once. An empty object with
      // status 200 is enough, since only the request and the success of the command are checked.
      Answer(sent->method, sent->path, Reply::Json(200, "{}"));
    }
    // Parse and not Run, because the error's kind is lost once the dispatch has turned it into
    // output and an exit status.
    const TreeOutcome outcome = Parse(c.args);
    // Called in both branches and before any check, so the next case starts from a clean count
    // even when expectSent gives up early on this one.
    const auto requests = NewRequests();
    if (const auto* sent = std::get_if<Sent>(&c.expected)) {
      // Unlike the ASSERTs in expectSent, a failure here leaves the whole test, so the cases after
      // it do not run. It also prints the error the command returned.
      ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().message;
      expectSent(*sent, requests);
    } else {
      // The variant has just two alternatives, so a case that is not Sent must be Refused and get
      // cannot throw.
      const auto& refused = std::get<Refused>(c.expected);
      // Guards the lines below, which read the error and may do so only when there is one.
      ASSERT_FALSE(outcome.result.has_value());
      EXPECT_EQ(outcome.result.error().message, refused.message);
      // Compared by name, so that a mismatch prints words such as "usage" and "local input"
      // instead of bare numbers.
      EXPECT_STREQ(kindName(outcome.result.error().kind), kindName(refused.kind));
      // The message is built only when the check fails, that is, when there is at least one
      // request; that is why requests[0] may be read in it.
      EXPECT_TRUE(requests.empty()) << requests.size() << " requests, the first " << requests[0].method << " "
                                    << requests[0].path;
    }
    // Done for sent and refused cases alike: any problem the server noted fails the case, even if
    // the request and the result looked right.
    EXPECT_EQ(server.TakeProblems(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vexa::plugin::commands::testing
