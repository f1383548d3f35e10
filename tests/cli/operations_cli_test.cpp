// The zantic operations end to end: flags to requests, answers to output, failures to status 1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/service_fixture.h"
#include "support/golden.h"

namespace vexa::testing {
namespace {

using Json = nlohmann::json;

const std::string kText = R"([{"text":"Patient has lung cancer, but did not smoke. She may consider chemotherapy."}])";
// One flow with a single annotator, written as an array because the flag takes a list of flows.
const std::string kFlow = R"([{"flow":{"elements":[{"annotator":{"name":"concept_detection"}}],"async":false}}])";

TEST(GroupHelp, GroupAloneWithHelpFlagOrThroughHelpPrintsTheSameText) {
  // The last case also covers zqx as another name for the group. An entry may hold a single word,
  // so the message below checks the size before it uses args[1].
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"zantic"}, {"zantic", "--help"}, {"help", "zantic"}, {"zqx", "-h"}}) {
    auto r = RunVexa(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.out, Golden("help/zantic.txt")) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_EQ(r.err, "");
  }
}

TEST(GroupHelp, OperationHelpListsOnlyInheritedFlags) {
  auto r = RunVexa({"zantic", "profiles", "--help"});
  EXPECT_EQ(r.status, 0);
  // The whole text is compared, so a flag section of the operation's own would show up as a
  // difference.
  EXPECT_EQ(r.out, Golden("help/profiles.txt"));
}

TEST(GroupHelp, OperationWithFlagsListsThemUnderFlags) {
  auto direct = RunVexa({"zantic", "analyze-with-flow", "-h"});
  EXPECT_EQ(direct.status, 0);
  EXPECT_EQ(direct.out, Golden("help/analyze-with-flow.txt"));
}

TEST(MistypedOperation, PrefixGivesSimilarCommandsInRegistrationOrder) {
  auto r = RunVexa({"zantic", "prof"});
  // A mistyped operation prints FAILED and still ends with status 0, so a script cannot detect it
  // by status.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "FAILED\n'prof' is not a registered command. See 'cumulo vexa zantic help'.\n\n");
  // In alphabetical order profile would come before profile-create; here it follows it, which
  // shows that the list is not sorted.
  EXPECT_EQ(r.out, "Similar commands:\n\tprofiles, profile-create, profile, profile-update, profile-delete\n\n");
}

TEST(RequiredFlags, MissingFlagsAreReportedWithUsageBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> args;
    // The names as the message lists them, quoted and joined by commas. Giving --flow-id in the
    // third case leaves only return-analyzed-text in the list.
    std::string missing;
  } cases[] = {
      {{"zantic", "profile"}, "\"id\""},
      {{"zantic", "analyze-with-flow"}, "\"flow-id\", \"return-analyzed-text\""},
      {{"zantic", "analyze-with-flow", "--flow-id", "f"}, "\"return-analyzed-text\""},
  };
  for (const auto& c : cases) {
    auto r = RunVexa(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The usage text opens with the operation's name, so each case must have it as its second
    // word.
    EXPECT_TRUE(r.err.starts_with("NAME:\n  " + c.args[1] + " - ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("FAILED\nError executing command:\nrequired flag(s) " + c.missing + " not set\n\n"))
        << r.err;
  }
}

class NoCredentials : public CliFixture {};

TEST_F(NoCredentials, EveryOperationEndsWithTheCredentialsMessageEvenWithEnvironmentKeys) {
  // Without a credentials file the keys in the environment do not count, although the next test
  // shows them filling gaps in a file that exists.
  auto r = Vexa({"zantic", "annotators"}, {{"ZQX_SERVICE_APIKEY", "k"}, {"ZQX_SERVICE_URL", "http://127.0.0.1:9"}});
  EXPECT_EQ(r.status, 1);
  // The progress line is already out when the credentials turn out to be missing.
  EXPECT_EQ(r.out, "...\n");
  EXPECT_TRUE(
      r.err.starts_with("FAILED\nCould not configure the plugin.\n"
                        "Credentials for the Zantic Service must be provided.\n"
                        "Create a file at " +
                        cwd.Path() + "/orvane-credentials.env\n"))
      << r.err;
  EXPECT_NE(r.err.find("ZQX_SERVICE_APIKEY=<API Key>\nZQX_SERVICE_VERSION=<YYYY-MM-DD>\n\n"), std::string::npos);
}

TEST_F(NoCredentials, KeysMissingFromTheFileComeFromTheEnvironment) {
  FakeServer server;
  server.On("POST", "/identity/token", Reply::Json(200, TokenAnswer()));
  server.On("GET", "/api/v1/status/health_check", Reply::Json(200, R"({"serviceState":"OK"})"));
  // The file has none of the needed keys; its presence alone is enough for the environment to be
  // used.
  cwd.Write("orvane-credentials.env", "# nothing for this service here\nOTHER_URL=x\n");
  // The token is requested at IAM_ENDPOINT plus /identity/token and the status at ZQX_SERVICE_URL
  // plus /v1/status/health_check, so both addresses lead to the one fake server.
  auto r = Vexa({"zantic", "status", "--output", "json"}, {{"ZQX_SERVICE_URL", server.URL() + "/api"},
                                                           {"ZQX_SERVICE_APIKEY", kTestApiKey},
                                                           {"ZQX_SERVICE_VERSION", "2023-06-01"},
                                                           {"IAM_ENDPOINT", server.URL()}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"serviceState\": \"OK\"\n}\n");
}

class Analysis : public StandinCli {};

TEST_F(Analysis, JsonOutputHoldsOnlyTheDocument) {
  // The upper-case value shows that the output format is matched without regard to case.
  auto r = Vexa({"zantic", "analyze", "--unstructured", kText, "--annotator-flows", kFlow, "--output", "JSON"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The parser throws on any text around the document, so a progress line in the output would fail
  // the test here.
  const Json doc = Json::parse(r.out);
  const auto& concepts = doc["unstructured"][0]["data"]["concepts"];
  // Stops the test if the count is off, before concepts[1] is read.
  ASSERT_EQ(concepts.size(), 4u);
  EXPECT_EQ(concepts[1]["preferredName"], "Malignant neoplasm of lung");
  // Offsets count from 0: "Patient " takes 8 characters and "has " 4, so "lung cancer" begins at
  // 12.
  EXPECT_EQ(concepts[1]["begin"], 12);
  EXPECT_TRUE(r.out.starts_with("{\n  \"unstructured\": [\n")) << "indented by two spaces, members sorted";
}

TEST_F(Analysis, QueryReducesTheResultBeforePrinting) {
  // The filter keeps the concepts whose type is neop, one of the four, and the projection makes
  // the result a list even for a single match.
  auto r = Vexa({"zantic", "analyze", "--unstructured", kText, "--annotator-flows", kFlow, "--output", "json", "-j",
                 "unstructured[0].data.concepts[?semanticType=='neop'].preferredName"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[\n  \"Malignant neoplasm of lung\"\n]\n");
}

TEST_F(Analysis, TableOutputStartsWithTheProgressLine) {
  auto r = Vexa({"zantic", "analyze", "--unstructured", "@text.json", "--annotator-flows", kFlow, "-j",
                 "unstructured[0].data.concepts[].{name: preferredName, type: semanticType}"},
                {});
  // the file does not exist yet: "@" names a file that must be readable
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error reading file 'text.json':"), std::string::npos) << r.err;

  // The same command now succeeds, so the failure above came from the absent file alone. The
  // relative name is looked up in the run's working directory.
  cwd.Write("text.json", kText);
  r = Vexa({"zantic", "analyze", "--unstructured", "@text.json", "--annotator-flows", kFlow, "-j",
            "unstructured[0].data.concepts[].{name: preferredName, type: semanticType}"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Without --output json the progress line goes to standard output ahead of the table.
  EXPECT_TRUE(r.out.starts_with("...\n")) << r.out;
  EXPECT_NE(r.out.find("Malignant neoplasm of lung"), std::string::npos) << r.out;
}

TEST_F(Analysis, InvalidQueryIsRefusedBeforeAnythingIsSent) {
  const std::string trace = cwd.Path() + "/trace.txt";
  // Everything but the query is valid, so the unclosed bracket is the only reason to stop.
  auto r = Vexa({"zantic", "analyze", "--unstructured", kText, "--annotator-flows", kFlow, "-j", "unstructured[",
                 "--output", "yaml"},
                {{"CUMULO_TRACE", trace}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("FAILED\nError compiling the JmesPath query:\n")) << r.err;
  // Checked from both ends: the service counted no request, and the client's own trace shows none.
  EXPECT_EQ(standin.Served(), 0u) << "neither the token nor the analysis was requested";
  EXPECT_EQ(ReadFileText(trace).find("REQUEST:"), std::string::npos) << "the trace shows a request";
}

TEST_F(Analysis, MalformedFlagValuesStopBeforeAnythingIsSent) {
  struct Case {
    // A value that is not an array, such as the object in the first case, is reported as bad JSON;
    // an array whose elements have the wrong types is reported against the model. Messages spell
    // the flag with underscores, so --annotator-flows appears as annotator_flows.
    std::string unstructured, flows, message;
  } cases[] = {
      {R"({"text":"x"})", kFlow, "Error parsing flag 'unstructured' as JSON:\n"},
      {"", kFlow, "Error parsing flag 'unstructured' as JSON:\n"},
      {R"([{"text": 5}])", kFlow, "Error parsing flag 'unstructured' as model 'UnstructuredContainer':\n"},
      // flags are copied in order of their names, so the flows are reported first
      {"{", "[1", "Error parsing flag 'annotator_flows' as JSON:\n"},
      {kText, R"([{"flow": 3}])", "Error parsing flag 'annotator_flows' as model 'AnnotatorFlow':\n"},
  };
  for (const auto& c : cases) {
    auto r = Vexa({"zantic", "analyze", "--unstructured", c.unstructured, "--annotator-flows", c.flows});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("FAILED\n" + c.message)) << r.err;
  }
  // The count covers the whole loop, so a request from any one of the cases would fail here.
  EXPECT_EQ(standin.Served(), 0u);
}

TEST_F(Analysis, MissingListIsReportedByTheClientWithoutARequestToTheService) {
  // --annotator-flows is not declared a required flag, so no usage text appears. The gap is found
  // when the options are validated, and is reported under the same heading as an error answer.
  auto r = Vexa({"zantic", "analyze", "--unstructured", kText, "--output", "json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.err.starts_with("FAILED\nError processing the response received, most likely an error response:\n"
                        "runPipelineOptions failed validation:\n"))
      << r.err;
}

TEST_F(Analysis, StoredFlowAnalysesPlainText) {
  // The flow must be stored first: the next run is a new process and knows it only by its id.
  ASSERT_EQ(Vexa({"zantic", "flow-create", "--id", "f1", "--annotator-flows", kFlow, "--output", "json"}).status, 0);
  // return-analyzed-text is a required flag, and giving it as false satisfies that.
  auto r = Vexa({"zantic", "analyze-with-flow", "--flow-id", "f1", "--return-analyzed-text=false", "--body",
                 "Patient is diabetic.", "--output", "json", "-j", "unstructured[0].data.concepts[].cui"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[\n  \"C0030705\",\n  \"C0011849\"\n]\n");
}

class Configuration : public StandinCli {};

TEST_F(Configuration, ProfilesAreCreatedReadAndDeleted) {
  // The four runs depend on their order: create, read back, delete, then read again to see that
  // the profile is gone. The version is given as --create-profile-version but comes back as the
  // member "version".
  auto created =
      Vexa({"zantic", "profile-create", "--id", "p1", "--name", "First", "--publish=false", "--create-profile-version",
            "1.0", "--annotators", R"([{"name":"concept_detection"}])", "--output", "json"});
  ASSERT_EQ(created.status, 0) << created.err;
  auto read = Vexa({"zantic", "profile", "--id", "p1", "--output", "json"});
  ASSERT_EQ(read.status, 0) << read.err;
  // Comparing parsed values leaves member order and spacing out of the test.
  EXPECT_EQ(Json::parse(read.out), Json::parse(R"({"id":"p1","name":"First","publish":false,"version":"1.0",
                                                  "annotators":[{"name":"concept_detection"}]})"));
  auto deleted = Vexa({"zantic", "profile-delete", "--id", "p1"});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  // In the default output the progress line comes before OK; with --output json, as in the
  // artifacts test below, OK stands alone.
  EXPECT_EQ(deleted.out, "...\nOK\n");
  auto gone = Vexa({"zantic", "profile", "--id", "p1", "--output", "json"});
  EXPECT_EQ(gone.status, 1);
  // With JSON output the service's error body goes to standard output and standard error stays
  // empty, so only the status tells failure from success.
  EXPECT_EQ(Json::parse(gone.out)["code"], 404) << "the error body is printed, without the query";
  EXPECT_EQ(gone.err, "");
}

TEST_F(Configuration, ErrorBodyInATableComesAfterTheBanner) {
  // Had the query been applied, only the code would be left and the message searched for below
  // would be missing.
  auto r = Vexa({"zantic", "flow", "--id", "nope", "-j", "code"});
  EXPECT_EQ(r.status, 1);
  // The banner is followed by an empty message, because the error body itself goes to standard
  // output.
  EXPECT_EQ(r.err, "FAILED\n\n\n");
  EXPECT_TRUE(r.out.starts_with("...\n")) << r.out;
  EXPECT_NE(r.out.find("Flow ID nope not found."), std::string::npos) << "the query is not applied: " << r.out;
}

TEST_F(Configuration, ProfileCreateHasNoVersionFlag) {
  auto r = Vexa({"zantic", "profile-create", "--version", "1"});
  EXPECT_EQ(r.status, 1);
  // The profile's version has its own flag, --create-profile-version, so the plain name is
  // rejected as unknown.
  EXPECT_TRUE(r.err.ends_with("FAILED\nError executing command:\nunknown flag: --version\n\n")) << r.err;
}

TEST_F(Configuration, TenantArtifactsDeletePrintsOnlyTheSuccessLine) {
  auto r = Vexa({"zantic", "user-specific-artifacts-delete", "--output", "json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "OK\n");
}

TEST_F(Configuration, CartridgeArchiveMustOpen) {
  auto r = Vexa({"zantic", "cartridge-deploy", "--archive-file", "missing.zip"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("FAILED\nError opening file 'missing.zip':\n")) << r.err;
  // The command only needs a file it can open; these bytes are no complete archive. The space
  // after \x04 ends the hex escape, which would otherwise take in the "a" of "archive".
  cwd.Write("c.zip", "PK\x03\x04 archive bytes");
  auto ok = Vexa({"zantic", "cartridge-deploy", "--archive-file", "c.zip", "--output", "json", "-j", "code"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  // The query leaves a bare number, which is printed without braces or quotes.
  EXPECT_EQ(ok.out, "201\n");
  // The missing archive is reported in the client's own words and not as a required flag.
  auto missing = Vexa({"zantic", "cartridge-create"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Archive File must be supplied"), std::string::npos) << missing.err;
}

TEST_F(Configuration, WrongApiKeyShowsTheTokenServersAnswer) {
  // The service address stays as it was, so the key alone causes the failure.
  WriteCredentials(standin.ServiceURL(), "wrong-key");
  auto r = Vexa({"zantic", "annotators", "--output", "json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The token server's body is passed on unchanged, and comparing the whole text shows that
  // nothing else is added.
  EXPECT_EQ(r.err,
            "FAILED\nError processing the response received, most likely an error response:\n"
            R"({"errorCode":"BXNIM0415E","errorMessage":"Provided API key could not be found."})"
            "\n\n");
  EXPECT_EQ(r.out.find("wrong-key"), std::string::npos);
  EXPECT_EQ(r.err.find("wrong-key"), std::string::npos);
}

class Wire : public WireCli {};

TEST_F(Wire, GivenBooleansAreSentEvenWhenFalseAndOmittedOnesAreNot) {
  ExpectToken();
  server.On("POST", "/api/v1/analyze", Reply::Json(200, R"({"unstructured":[]})"));
  auto r = Vexa({"zantic", "analyze", "--unstructured", kText, "--annotator-flows", kFlow, "--debug-text-restore=false",
                 "--output", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto request = ServiceRequest();
  // The comparison is exact, so a boolean that was not given would show up as an extra parameter.
  // Dashes in the flag name become underscores, and version is sent without a flag for it.
  EXPECT_EQ(request.rawQuery, "debug_text_restore=false&version=2023-06-01");
  EXPECT_EQ(request.Header("Authorization"), "Bearer tok-123");
  EXPECT_EQ(Json::parse(request.body)["unstructured"][0]["text"],
            "Patient has lung cancer, but did not smoke. She may consider chemotherapy.");
}

TEST_F(Wire, BodyOfAnalyzeWithFlowIsSentAsWrittenEvenWithAnAt) {
  ExpectToken();
  // The id "f 1" is one path segment: the space becomes %20, which gives f%201.
  server.On("POST", "/api/v1/analyze/f%201", Reply::Json(200, R"({"unstructured":[]})"));
  auto r = Vexa({"zantic", "analyze-with-flow", "--flow-id", "f 1", "--return-analyzed-text=false", "--body",
                 "@notes.txt", "--output", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto request = ServiceRequest();
  // No notes.txt exists, so reading "@" as a file name, as --unstructured does, would have made
  // the run fail.
  EXPECT_EQ(request.body, "@notes.txt");
  EXPECT_EQ(request.Header("Content-Type"), "text/plain");
  EXPECT_EQ(request.rawQuery, "return_analyzed_text=false&version=2023-06-01");
}

TEST_F(Wire, UpdateWithOnlyTheIdSendsTheIdInPathAndBody) {
  ExpectToken();
  server.On("PUT", "/api/v1/flows/f1", Reply::Json(200, R"({"id":"f1"})"));
  auto r = Vexa({"zantic", "flow-update", "--id", "f1", "--output", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Fields that were not given are left out, not sent as null or empty, and the encoded body ends
  // with a newline.
  EXPECT_EQ(ServiceRequest().body, "{\"id\":\"f1\"}\n");
}

TEST_F(Wire, NonJsonErrorAnswerIsReportedWithItsBody) {
  ExpectToken();
  server.On("GET", "/api/v1/annotators", Reply::With(502, "text/html", "<html>bad gateway</html>"));
  auto r = Vexa({"zantic", "annotators"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "...\n");
  // An answer that is not JSON cannot be shown as a result, so its text goes to standard error
  // under the banner, unlike the JSON error bodies above.
  EXPECT_EQ(r.err,
            "FAILED\nError processing the response received, most likely an error response:\n"
            "<html>bad gateway</html>\n\n");
}

}  // namespace
}  // namespace vexa::testing
