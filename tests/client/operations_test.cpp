// The 21 operations on the wire: request line, query, headers, body, and what comes back.
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/common/common.h"
#include "client/zanticzqxv1/zantic_zqx_v1.h"
#include "core/noauth_authenticator.h"
#include "platform/json/document.h"
#include "platform/json/json.h"
#include "support/fake_server.h"

namespace vexa::client_tests {
namespace {

namespace zqx = client::zanticzqxv1;
using testing::FakeServer;
using ::testing::HasSubstr;
using testing::Reply;
using ::testing::StartsWith;

constexpr const char* kVersion = "2024-03-01";
// The whole query of most calls below. Where there are other parameters they come first, because
// the expected queries are in alphabetical order and version sorts last; the health check sends no
// version.
const std::string kVersionQuery = std::string("version=") + kVersion;

// The operations return different result types. Keeping only the parts they have in common lets
// one table hold calls to all of them.
struct Outcome {
  // Null when the call was refused before anything was sent.
  std::shared_ptr<core::DetailedResponse> response;
  std::optional<core::CallError> error;
};
// The address of a record that lives until the end of the full expression.
template <class T>
const T* Ptr(const T& record) {
  // A temporary can bind to a const reference, but its address cannot be taken directly with &.
  // This allows an options record to be built inside the call that uses it.
  return &record;
}

// Accepts any return value that has Response and Error, and leaves the typed Result behind. Tests
// that look at the model use the operation's own return value instead.
template <class R>
Outcome Of(const R& returned) {
  return {returned.Response, returned.Error};
}

// The response's Result as compact JSON text: the typed model's form, or the parsed answer.
std::string ResultJson(const core::DetailedResponse& response) {
  // Result is a variant, and the alternative it holds depends on how the answer was decoded. Both
  // JSON alternatives are written in the same compact form, so a table row need not know which one
  // its operation uses.
  if (const auto* form = std::get_if<core::ResultForm>(&response.Result)) {
    return platform::json::WriteCompact(form->root);
  }
  if (const auto* document = std::get_if<core::JsonDocument>(&response.Result)) {
    return platform::json::WriteCompact((*document)->root());
  }
  // Not valid JSON itself, so it cannot match an expected JSON text by accident.
  return "(not JSON)";
}

class Operations : public ::testing::Test {
 protected:
  // The service URL carries a path of its own, /api, so the expected paths also show that an
  // operation appends to that path instead of replacing it. No authentication is used, which keeps
  // token requests out of the server's count.
  void SetUp() override {
    auto created = zqx::NewZanticZqxV1({.URL = server.URL() + "/api",
                                        .Authenticator = std::make_shared<core::NoAuthAuthenticator>(),
                                        .Version = kVersion});
    // A fatal failure in SetUp keeps the test body from running, so the tests can use client
    // without checking it.
    ASSERT_TRUE(created) << created.error().message;
    client = *created;
  }
  // Declared before the client, and so destroyed after it.
  FakeServer server;
  std::shared_ptr<zqx::ZanticZqxV1> client;
};

// Expected header: a value, or nullopt for "not sent".
using HeaderExpectation = std::pair<std::string, std::optional<std::string>>;

// One row holds the scripted answer, the call and everything expected from it. Method and path are
// used twice: to register the reply and to check the request that arrived.
struct WireCase {
  const char* name;
  std::string method;
  std::string path;  // on the wire, still encoded
  Reply reply;
  std::function<Outcome(zqx::ZanticZqxV1&)> call;
  // Without the question mark; an empty string stands for a request with no query.
  std::string query;
  std::optional<std::string> body;  // exact bytes; nullopt: no body
  // Only the headers listed here are compared, so a row stays silent about the others. User-Agent
  // is checked for all rows in the loop.
  std::vector<HeaderExpectation> headers;
  std::string result;  // the response's Result as compact JSON after the call
};

// The name is left unset. In a request body this must appear as a null name, not as an empty
// object.
zqx::Annotator NamelessAnnotator() {
  return zqx::Annotator{};
}

// The smallest flow with something at each level: one entry with one named annotator. Async is set
// to false on purpose, to show that a false value is written and not taken for an absent one.
zqx::AnnotatorFlow SimpleFlow() {
  zqx::Annotator annotator;
  annotator.Name = "concept_detection";
  zqx::FlowEntry entry;
  entry.Annotator = annotator;
  zqx::Flow flow;
  flow.Elements = std::vector<zqx::FlowEntry>{entry};
  flow.Async = false;
  zqx::AnnotatorFlow annotatorFlow;
  annotatorFlow.Flow = flow;
  return annotatorFlow;
}

// Has async before elements. It serves as the server's reply and as the expected result, so its
// spelling has to match what ResultJson writes.
const char* kFlowJson = R"({"flow":{"async":false,"elements":[{"annotator":{"name":"concept_detection"}}]}})";
// The same flow inside a request body: a model's members go out in the order of its fields.
const char* kFlowBody = R"({"flow":{"elements":[{"annotator":{"name":"concept_detection"}}],"async":false}})";

TEST_F(Operations, SendTheDocumentedRequestsAndReturnTheModelsJson) {
  // Three headers with different fates: Accept survives or is replaced depending on the operation,
  // User-Agent is replaced in each case, and X-Caller passes through.
  const zqx::HeaderMap callerHeaders = {{"Accept", "text/csv"}, {"User-Agent", "mine"}, {"X-Caller", "c"}};
  const std::string profileJson = R"({"id":"p1","name":"First","publish":true})";
  const std::string flowJson = R"({"annotatorFlows":[)" + std::string(kFlowJson) + R"(],"id":"f1"})";
  const std::vector<WireCase> cases = {
      {"GetProfiles replaces a caller Accept",
       "GET",
       "/api/v1/profiles",
       Reply::Json(200, R"({"p1":)" + profileJson + R"(,"p2":{}})"),
       [&](zqx::ZanticZqxV1& c) {
         // This operation puts its own Accept over the caller's. There is no body, hence no
         // Content-Type either.
         return Of(c.GetProfiles(Ptr(zqx::NewGetProfilesOptions().SetHeaders(callerHeaders))));
       },
       kVersionQuery,
       std::nullopt,
       {{"Accept", "application/json"}, {"X-Caller", "c"}, {"Content-Type", std::nullopt}},
       R"({"p1":)" + profileJson + R"(,"p2":{}})"},
      {"CreateProfile writes present fields in ascending order, a nameless annotator with null",
       "POST",
       "/api/v1/profiles",
       Reply::Json(200, profileJson),
       [&](zqx::ZanticZqxV1& c) {
         // The setters are called in another order than the members of the expected body, which
         // are sorted by their JSON names. Publish is false and still has to be sent. The caller's
         // Accept goes through, as this operation has none of its own.
         auto o = zqx::NewCreateProfileOptions()
                      .SetID("p1")
                      .SetName("First")
                      .SetDescription("d")
                      .SetPublishedDate("2024-01-01")
                      .SetPublish(false)
                      .SetVersion("1.0")
                      .SetCartridgeID("cart")
                      .SetAnnotators({NamelessAnnotator()})
                      .SetHeaders(callerHeaders);
         return Of(c.CreateProfile(&o));
       },
       kVersionQuery,
       R"({"annotators":[{"name":null}],"cartridgeId":"cart","description":"d","id":"p1","name":"First",)"
       R"("publish":false,"publishedDate":"2024-01-01","version":"1.0"})"
       "\n",
       {{"Content-Type", "application/json"}, {"Accept", "text/csv"}},
       profileJson},
      {"CreateProfile with nothing set sends the empty object",
       "POST",
       "/api/v1/profiles",
       Reply::Json(201, "{}"),
       [](zqx::ZanticZqxV1& c) {
         // An options record without fields still produces a JSON body, the empty object and a
         // newline. Status 201 counts as success just as 200 does.
         auto o = zqx::NewCreateProfileOptions();
         return Of(c.CreateProfile(&o));
       },
       kVersionQuery,
       "{}\n",
       {{"Accept", std::nullopt}},
       "{}"},
      {"GetProfilesByID escapes the ID in the path",
       "GET",
       "/api/v1/profiles/my%20profile",
       Reply::Json(200, profileJson),
       [](zqx::ZanticZqxV1& c) {
         // In a path a space must become %20; the plus sign of form encoding would mean a
         // different ID.
         auto o = zqx::NewGetProfilesByIdOptions("my profile");
         return Of(c.GetProfilesByID(&o));
       },
       kVersionQuery,
       std::nullopt,
       {{"Accept", "application/json"}},
       profileJson},
      {"UpdateProfile puts the new ID in the body and keeps the old one in the path",
       "PUT",
       "/api/v1/profiles/old",
       Reply::Json(200, profileJson),
       [](zqx::ZanticZqxV1& c) {
         // The list of annotators is set but empty, which is different from not set: it goes out
         // as [] and would otherwise be left out.
         auto o = zqx::NewUpdateProfileOptions("old").SetNewID("new").SetNewAnnotators({});
         return Of(c.UpdateProfile(&o));
       },
       kVersionQuery,
       R"({"annotators":[],"id":"new"})"
       "\n",
       {{"Content-Type", "application/json"}},
       profileJson},
      {"DeleteProfile sends neither Accept nor Content-Type",
       "DELETE",
       "/api/v1/profiles/p1",
       Reply::Json(200, profileJson),
       [](zqx::ZanticZqxV1& c) {
         // The reply is decoded although the request did not say which type it accepts.
         auto o = zqx::NewDeleteProfileOptions("p1");
         return Of(c.DeleteProfile(&o));
       },
       kVersionQuery,
       std::nullopt,
       {{"Accept", std::nullopt}, {"Content-Type", std::nullopt}},
       profileJson},
      {"GetFlows",
       "GET",
       "/api/v1/flows",
       Reply::Json(200, R"({"f1":)" + flowJson + "}"),
       [](zqx::ZanticZqxV1& c) {
         // The answer is an object that maps IDs to flows, so the flow from flowJson sits one
         // level deeper here than in the rows for a single flow.
         auto o = zqx::NewGetFlowsOptions();
         return Of(c.GetFlows(&o));
       },
       kVersionQuery,
       std::nullopt,
       {{"Accept", "application/json"}},
       R"({"f1":)" + flowJson + "}"},
      {"CreateFlows writes annotatorFlows",
       "POST",
       "/api/v1/flows",
       Reply::Json(200, flowJson),
       [](zqx::ZanticZqxV1& c) {
         // Two orders meet in this body. The outer members are sorted by name, while the nested
         // flow keeps the order of its fields, which is why kFlowBody is used and not kFlowJson.
         auto o = zqx::NewCreateFlowsOptions().SetID("f1").SetAnnotatorFlows({SimpleFlow()}).SetPublish(true);
         return Of(c.CreateFlows(&o));
       },
       kVersionQuery,
       R"({"annotatorFlows":[)" + std::string(kFlowBody) +
           R"(],"id":"f1","publish":true})"
           "\n",
       {{"Content-Type", "application/json"}, {"Accept", std::nullopt}},
       flowJson},
      {"GetFlowsByID",
       "GET",
       "/api/v1/flows/f1",
       Reply::Json(200, flowJson),
       [](zqx::ZanticZqxV1& c) {
         auto o = zqx::NewGetFlowsByIdOptions("f1");
         return Of(c.GetFlowsByID(&o));
       },
       kVersionQuery,
       std::nullopt,
       {{"Accept", "application/json"}},
       flowJson},
      {"UpdateFlows",
       "PUT",
       "/api/v1/flows/f1",
       Reply::Json(200, flowJson),
       [](zqx::ZanticZqxV1& c) {
         // Only what was set is sent: a name and a false publish. The ID stays in the path and
         // does not reappear in the body.
         auto o = zqx::NewUpdateFlowsOptions("f1").SetNewName("renamed").SetNewPublish(false);
         return Of(c.UpdateFlows(&o));
       },
       kVersionQuery,
       R"({"name":"renamed","publish":false})"
       "\n",
       {{"Content-Type", "application/json"}},
       flowJson},
      {"DeleteFlows",
       "DELETE",
       "/api/v1/flows/f1",
       Reply::Json(200, flowJson),
       [](zqx::ZanticZqxV1& c) {
         // As with DeleteProfile, the deleted object comes back in the answer and is decoded.
         auto o = zqx::NewDeleteFlowsOptions("f1");
         return Of(c.DeleteFlows(&o));
       },
       kVersionQuery,
       std::nullopt,
       {{"Accept", std::nullopt}},
       flowJson},
      {"RunPipeline with two empty lists and both flags",
       "POST",
       "/api/v1/analyze",
       Reply::Json(200, R"({"unstructured":[{"text":"t"}]})"),
       [](zqx::ZanticZqxV1& c) {
         // Empty lists count as supplied, so this record passes the check for required fields that
         // a record without Unstructured fails. The flags travel in the query and not in the body,
         // and false is sent as well as true.
         auto o = zqx::NewRunPipelineOptions()
                      .SetUnstructured({})
                      .SetAnnotatorFlows({})
                      .SetDebugTextRestore(true)
                      .SetReturnAnalyzedText(false);
         return Of(c.RunPipeline(&o));
       },
       "debug_text_restore=true&return_analyzed_text=false&" + kVersionQuery,
       R"({"annotatorFlows":[],"unstructured":[]})"
       "\n",
       {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
       R"({"unstructured":[{"text":"t"}]})"},
      {"RunPipeline without flags sends only the version",
       "POST",
       "/api/v1/analyze",
       Reply::Json(200, "{}"),
       [](zqx::ZanticZqxV1& c) {
         // With the flags unset, their parameters are missing from the query instead of being sent
         // as false. The container has only a text, so only text is written for it.
         zqx::UnstructuredContainer text;
         text.Text = "Patient has diabetes";
         auto o = zqx::NewRunPipelineOptions().SetUnstructured({text}).SetAnnotatorFlows({SimpleFlow()});
         return Of(c.RunPipeline(&o));
       },
       kVersionQuery,
       R"({"annotatorFlows":[)" + std::string(kFlowBody) +
           R"(],"unstructured":[{"text":"Patient has diabetes"}]})"
           "\n",
       {},
       "{}"},
      {"RunPipelineWithFlow sends the text as text/plain",
       "POST",
       "/api/v1/analyze/flow%201",
       Reply::Json(200, "{}"),
       [](zqx::ZanticZqxV1& c) {
         // This input has flows but no unstructured content, so it does not count as usable and
         // the text is sent in its place. The text goes out as it is: no quotes, no escaping of
         // the markup characters, no newline at the end.
         zqx::AnalyticFlowBeanInput flowsOnly;
         flowsOnly.AnnotatorFlows = std::vector<zqx::AnnotatorFlow>{SimpleFlow()};
         auto o = zqx::NewRunPipelineWithFlowOptions("flow 1", true)
                      .SetBody("Patient <b>& co")
                      .SetAnalyticFlowBeanInput(flowsOnly);
         return Of(c.RunPipelineWithFlow(&o));
       },
       "return_analyzed_text=true&" + kVersionQuery,
       "Patient <b>& co",
       {{"Content-Type", "text/plain"}, {"Accept", "application/json"}},
       "{}"},
      {"RunPipelineWithFlow prefers a usable JSON input over the text",
       "POST",
       "/api/v1/analyze/f",
       Reply::Json(200, "{}"),
       [](zqx::ZanticZqxV1& c) {
         // Here the input has unstructured content and wins, although the text is set after it;
         // the order of the setters does not decide. The false passed to the constructor function
         // is a real value and reaches the query.
         zqx::UnstructuredContainer text;
         text.Text = "t";
         zqx::AnalyticFlowBeanInput input;
         input.Unstructured = std::vector<zqx::UnstructuredContainer>{text};
         input.AnnotatorFlows = std::vector<zqx::AnnotatorFlow>{SimpleFlow()};
         auto o = zqx::NewRunPipelineWithFlowOptions("f", false)
                      .SetAnalyticFlowBeanInput(input)
                      .SetBody("ignored")
                      .SetDebugTextRestore(false);
         return Of(c.RunPipelineWithFlow(&o));
       },
       // The whole model, in the order of its fields.
       "debug_text_restore=false&return_analyzed_text=false&" + kVersionQuery,
       R"({"unstructured":[{"text":"t"}],"annotatorFlows":[)" + std::string(kFlowBody) + "]}\n",
       {{"Content-Type", "application/json"}},
       "{}"},
      {"RunPipelineWithFlow uses the given content type",
       "POST",
       "/api/v1/analyze/f",
       Reply::Json(200, "{}"),
       [](zqx::ZanticZqxV1& c) {
         // The content type given in the record replaces text/plain, the value used for a text
         // when none is given.
         auto o = zqx::NewRunPipelineWithFlowOptions("f", true).SetBody("x").SetContentType("text/markdown");
         return Of(c.RunPipelineWithFlow(&o));
       },
       "return_analyzed_text=true&" + kVersionQuery,
       "x",
       {{"Content-Type", "text/markdown"}},
       "{}"},
      {"GetAnnotators lets a caller Accept through",
       "GET",
       "/api/v1/annotators",
       Reply::Json(200, R"({"concept_detection":{"description":"Detects concepts","version":"2024"}})"),
       [&](zqx::ZanticZqxV1& c) {
         // The same headers as in the GetProfiles row with the opposite outcome: this operation
         // sets no Accept of its own, so the caller's is sent.
         return Of(c.GetAnnotators(Ptr(zqx::NewGetAnnotatorsOptions().SetHeaders(callerHeaders))));
       },
       kVersionQuery,
       std::nullopt,
       {{"Accept", "text/csv"}},
       R"({"concept_detection":{"description":"Detects concepts","version":"2024"}})"},
      {"GetAnnotatorsByID",
       "GET",
       "/api/v1/annotators/negation",
       Reply::Json(200, R"({"description":"n"})"),
       [](zqx::ZanticZqxV1& c) {
         // Without caller headers nothing supplies an Accept, so none is sent.
         auto o = zqx::NewGetAnnotatorsByIdOptions("negation");
         return Of(c.GetAnnotatorsByID(&o));
       },
       kVersionQuery,
       std::nullopt,
       {{"Accept", std::nullopt}},
       R"({"description":"n"})"},
      {"CartridgesGet",
       "GET",
       "/api/v1/cartridges",
       Reply::Json(200, R"({"cartridges":[{"id":"c1","statusCode":200}]})"),
       [](zqx::ZanticZqxV1& c) {
         // A number in the answer, here statusCode, must come back as a number and not as text.
         auto o = zqx::NewCartridgesGetOptions();
         return Of(c.CartridgesGet(&o));
       },
       kVersionQuery,
       std::nullopt,
       {{"Accept", "application/json"}},
       R"({"cartridges":[{"id":"c1","statusCode":200}]})"},
      {"CartridgesGetID",
       "GET",
       "/api/v1/cartridges/c1",
       Reply::Json(200, R"({"id":"c1","status":"completed"})"),
       [](zqx::ZanticZqxV1& c) {
         // The members missing from this answer must not turn up in the result as nulls or empty
         // values.
         auto o = zqx::NewCartridgesGetIdOptions("c1");
         return Of(c.CartridgesGetID(&o));
       },
       kVersionQuery,
       std::nullopt,
       {{"Accept", "application/json"}},
       R"({"id":"c1","status":"completed"})"},
      {"GetHealthCheckStatus: the record's Accept replaces the default, format is the only query",
       "GET",
       "/api/v1/status/health_check",
       Reply::Json(200, R"({"serviceState":"OK"})"),
       [](zqx::ZanticZqxV1& c) {
         // Accept is a field of this record and not a caller header. Setting it replaces
         // application/json, which the next row shows as the default.
         auto o = zqx::NewGetHealthCheckStatusOptions().SetAccept("text/plain").SetFormat("json");
         return Of(c.GetHealthCheckStatus(&o));
       },
       "format=json",
       std::nullopt,
       {{"Accept", "text/plain"}},
       R"({"serviceState":"OK"})"},
      {"GetHealthCheckStatus sends no version",
       "GET",
       "/api/v1/status/health_check",
       Reply::Json(200, R"({"serviceState":"OK","stateDetails":"fine"})"),
       [](zqx::ZanticZqxV1& c) {
         // Unlike the other operations in the table, this one leaves the client's version out, so
         // with no format set the query is empty.
         auto o = zqx::NewGetHealthCheckStatusOptions();
         return Of(c.GetHealthCheckStatus(&o));
       },
       "",
       std::nullopt,
       {{"Accept", "application/json"}},
       R"({"serviceState":"OK","stateDetails":"fine"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Registered right before its call and used up by it. Several rows share a method and path,
    // such as the two for CreateProfile, and this way each receives its own reply.
    server.On(c.method, c.path, c.reply);
    const Outcome outcome = c.call(*client);
    // Ends the whole table at the first failed call, because the following lines use the response.
    ASSERT_FALSE(outcome.error) << outcome.error->message;
    ASSERT_NE(outcome.response, nullptr);
    EXPECT_EQ(ResultJson(*outcome.response), c.result);
    // Kept in a named variable because sent refers to an element of it.
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    // The server collects the requests of all rows, and the latest belongs to this one.
    const auto& sent = requests.back();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.path, c.path);
    EXPECT_EQ(sent.rawQuery, c.query);
    if (c.body) {
      EXPECT_EQ(sent.body, *c.body);
    } else {
      EXPECT_EQ(sent.body, "");
    }
    // One User-Agent, always the library's, whatever the caller set.
    EXPECT_EQ(sent.HeaderValues("User-Agent"), std::vector<std::string>{client::common::GetUserAgent()});
    for (const auto& [name, value] : c.headers) {
      if (value) {
        // Comparing with a list of one value also fails when the header was sent twice.
        EXPECT_EQ(sent.HeaderValues(name), std::vector<std::string>{*value}) << name;
      } else {
        EXPECT_FALSE(sent.HasHeader(name)) << name;
      }
    }
  }
  // One request per row in total: a repeated or additional request, which the checks on the last
  // one could miss, shows up here.
  EXPECT_EQ(server.Requests().size(), cases.size());
}

TEST_F(Operations, DecodeIntoTypedModels) {
  // The second entry is null, to show what a map does with a value that is no object.
  server.On("GET", "/api/v1/profiles", Reply::Json(200, R"({"a":{"id":"a","annotators":[{"name":"x"}]},"b":null})"));
  auto profiles = client->GetProfiles(Ptr(zqx::NewGetProfilesOptions()));
  ASSERT_FALSE(profiles.Error) << profiles.Error->message;
  ASSERT_TRUE(profiles.Result);
  ASSERT_EQ(profiles.Result->size(), 2u);
  EXPECT_EQ(profiles.Result->at("a").Annotators->at(0).Name, "x");
  // The null entry is kept under its key as a record with no field set; it is neither dropped nor
  // an error.
  EXPECT_FALSE(profiles.Result->at("b").ID);

  server.On("GET", "/api/v1/flows", Reply::Json(200, "{}"));
  auto flows = client->GetFlows(Ptr(zqx::NewGetFlowsOptions()));
  // An empty object yields a result that is present and empty, not an absent one.
  ASSERT_TRUE(flows.Result);
  EXPECT_TRUE(flows.Result->empty());
  EXPECT_EQ(ResultJson(*flows.Response), "{}");

  server.On(
      "POST", "/api/v1/analyze",
      Reply::Json(
          200, R"({"unstructured":[{"text":"t","data":{"concepts":[{"cui":"C1","begin":0,"end":1}]}},{"text":"u"}]})"));
  // The content sent does not matter here, but both lists have to be set for the record to pass
  // validation.
  auto o = zqx::NewRunPipelineOptions().SetUnstructured({}).SetAnnotatorFlows({});
  auto analysis = client->RunPipeline(&o);
  ASSERT_FALSE(analysis.Error) << analysis.Error->message;
  // Result and its list are both optional, so each is checked before it is dereferenced. The same
  // is done for Data and Concepts below.
  ASSERT_TRUE(analysis.Result && analysis.Result->Unstructured);
  const auto& containers = *analysis.Result->Unstructured;
  ASSERT_EQ(containers.size(), 2u);
  ASSERT_TRUE(containers[0].Data && containers[0].Data->Concepts);
  EXPECT_EQ(containers[0].Data->Concepts->at(0).Cui, "C1");
  // A container without data in the answer has no Data at all, as opposed to an empty one.
  EXPECT_FALSE(containers[1].Data);
}

// The upload operations share one body format and differ in method, path and query, so the body is
// rebuilt in the loop and only the differences are in the table.
TEST_F(Operations, UploadTheArchiveAsTheOnlyMultipartPart) {
  struct Case {
    const char* name;
    std::string method, path;
    // Keeps the typed result, unlike the calls in the table above, because the decoded code is
    // checked too.
    std::function<zqx::ResultReturn<zqx::DeployCartridgeResponse>(zqx::ZanticZqxV1&, std::shared_ptr<std::istream>)>
        call;
    std::string query;
    // True when the part itself must state a content type.
    bool partContentType;
  };
  const std::vector<Case> cases = {
      {"post", "POST", "/api/v1/cartridges",
       [](zqx::ZanticZqxV1& c, std::shared_ptr<std::istream> file) {
         auto o = zqx::NewCartridgesPostMultipartOptions().SetArchiveFile(file);
         return c.CartridgesPostMultipart(&o);
       },
       kVersionQuery, false},
      {"put with a part content type", "PUT", "/api/v1/cartridges",
       [](zqx::ZanticZqxV1& c, std::shared_ptr<std::istream> file) {
         // This type describes the archive inside its part. The request's own Content-Type stays
         // multipart/form-data.
         auto o = zqx::NewCartridgesPutMultipartOptions().SetArchiveFile(file).SetArchiveFileContentType(
             "application/octet-stream");
         return c.CartridgesPutMultipart(&o);
       },
       kVersionQuery, true},
      {"deploy with update false", "POST", "/api/v1/deploy",
       [](zqx::ZanticZqxV1& c, std::shared_ptr<std::istream> file) {
         // An explicit false is sent, whereas the next row leaves the parameter out of the query
         // altogether.
         auto o = zqx::NewDeployCartridgeOptions().SetArchiveFile(file).SetUpdate(false);
         return c.DeployCartridge(&o);
       },
       "update=false&" + kVersionQuery, false},
      {"deploy without update", "POST", "/api/v1/deploy",
       [](zqx::ZanticZqxV1& c, std::shared_ptr<std::istream> file) {
         auto o = zqx::NewDeployCartridgeOptions().SetArchiveFile(file);
         return c.DeployCartridge(&o);
       },
       kVersionQuery, false},
  };
  // The NUL and 0xFF inside must reach the body unchanged; the length is the literal's own.
  static constexpr char kArchive[] = "PK\x03\x04 archive bytes \x00\xff end";
  // The explicit length is needed because a string built from the pointer alone would stop at the
  // NUL; the minus one drops the terminator. In the literal a hex escape takes in all hex digits
  // that follow, so each one has to be followed by something else, here a space or a backslash.
  const std::string archive(kArchive, sizeof kArchive - 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.On(c.method, c.path, Reply::Json(202, R"({"code":202,"flows":["f"]})"));
    // A new stream for each row, since sending the archive reads the stream to its end.
    auto file = std::make_shared<std::istringstream>(archive);
    auto returned = c.call(*client, file);
    ASSERT_FALSE(returned.Error) << returned.Error->message;
    ASSERT_TRUE(returned.Result);
    EXPECT_EQ(returned.Result->Code, 202);
    EXPECT_EQ(ResultJson(*returned.Response), R"({"code":202,"flows":["f"]})");
    // Copied, because the list that Requests returns need not outlive this statement.
    const auto sent = server.Requests().back();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.rawQuery, c.query);
    EXPECT_EQ(sent.HeaderValues("Accept"), std::vector<std::string>{"application/json"});
    const std::string contentType = sent.Header("Content-Type");
    ASSERT_THAT(contentType, StartsWith("multipart/form-data; boundary="));
    // The boundary is taken from the header and not known beforehand; the body has to use the same
    // one.
    const std::string boundary = contentType.substr(std::string("multipart/form-data; boundary=").size());
    // The file name is the literal word filename, which is what goes out when the record gives
    // none. The last line break is the blank line that separates the part's headers from its
    // bytes.
    const std::string partHeaders = "Content-Disposition: form-data; name=\"archive_file\"; filename=\"filename\"\r\n" +
                                    std::string(c.partContentType ? "Content-Type: application/octet-stream\r\n" : "") +
                                    "\r\n";
    // Comparing the complete body proves at once that there is a single part, that its bytes are
    // unchanged and that the closing boundary, with two more dashes, ends it.
    EXPECT_EQ(sent.body, "--" + boundary + "\r\n" + partHeaders + archive + "\r\n--" + boundary + "--\r\n");
  }
}

TEST_F(Operations, RefuseBadRecordsWithoutSendingAnything) {
  struct Case {
    std::function<Outcome(zqx::ZanticZqxV1&)> call;
    std::string error;
  };
  // Begins with the quote that closes the field name, so that the texts below can end in the bare
  // name: 'ID plus this gives 'ID' failed on the 'required' tag.
  const std::string required = "' failed on the 'required' tag";
  auto shared = std::make_shared<std::istringstream>("a");
  // The rows follow the stages of checking: first a null record, then required fields, then
  // content that depends on more than one field or on a stream. A null record is named in the
  // message by its parameter, starting in lower case.
  const std::vector<Case> cases = {
      {[](zqx::ZanticZqxV1& c) { return Of(c.GetProfiles(nullptr)); }, "getProfilesOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.CreateProfile(nullptr)); }, "createProfileOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.GetProfilesByID(nullptr)); }, "getProfilesByIdOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.UpdateProfile(nullptr)); }, "updateProfileOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.DeleteProfile(nullptr)); }, "deleteProfileOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.GetFlows(nullptr)); }, "getFlowsOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.CreateFlows(nullptr)); }, "createFlowsOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.GetFlowsByID(nullptr)); }, "getFlowsByIdOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.UpdateFlows(nullptr)); }, "updateFlowsOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.DeleteFlows(nullptr)); }, "deleteFlowsOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.RunPipeline(nullptr)); }, "runPipelineOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.RunPipelineWithFlow(nullptr)); },
       "runPipelineWithFlowOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.GetAnnotators(nullptr)); }, "getAnnotatorsOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.GetAnnotatorsByID(nullptr)); }, "getAnnotatorsByIdOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.DeleteUserSpecificArtifacts(nullptr)); },
       "deleteUserSpecificArtifactsOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.CartridgesGet(nullptr)); }, "cartridgesGetOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.CartridgesPostMultipart(nullptr)); },
       "cartridgesPostMultipartOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.CartridgesPutMultipart(nullptr)); },
       "cartridgesPutMultipartOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.CartridgesGetID(nullptr)); }, "cartridgesGetIdOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.DeployCartridge(nullptr)); }, "deployCartridgeOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) { return Of(c.GetHealthCheckStatus(nullptr)); },
       "getHealthCheckStatusOptions cannot be nil"},
      {[](zqx::ZanticZqxV1& c) {
         // Built directly, because NewGetProfilesByIdOptions takes the ID as an argument and would
         // fill it in.
         zqx::GetProfilesByIdOptions o;
         return Of(c.GetProfilesByID(&o));
       },
       "getProfilesByIdOptions failed validation:\nKey: 'GetProfilesByIdOptions.ID' Error:Field validation for 'ID" +
           required},
      {[](zqx::ZanticZqxV1& c) {
         // The new ID belongs in the body and cannot stand in for the missing one that the path
         // needs.
         auto o = zqx::UpdateFlowsOptions{}.SetNewID("x");
         return Of(c.UpdateFlows(&o));
       },
       "updateFlowsOptions failed validation:\nKey: 'UpdateFlowsOptions.ID' Error:Field validation for 'ID" + required},
      {[](zqx::ZanticZqxV1& c) {
         zqx::CartridgesGetIdOptions o;
         return Of(c.CartridgesGetID(&o));
       },
       "cartridgesGetIdOptions failed validation:\nKey: 'CartridgesGetIdOptions.ID' Error:Field validation for 'ID" +
           required},
      {[](zqx::ZanticZqxV1& c) {
         // Only the flows are set. Unstructured is absent here, not empty; an empty list would be
         // accepted.
         auto o = zqx::NewRunPipelineOptions().SetAnnotatorFlows({});
         return Of(c.RunPipeline(&o));
       },
       "runPipelineOptions failed validation:\nKey: 'RunPipelineOptions.Unstructured' Error:Field validation for "
       "'Unstructured" +
           required},
      {[](zqx::ZanticZqxV1& c) {
         // All missing fields are reported together, one line each, in the order flow ID and then
         // ReturnAnalyzedText. The latter only has to be set: false passes, as the wire table
         // shows.
         zqx::RunPipelineWithFlowOptions o;
         return Of(c.RunPipelineWithFlow(&o));
       },
       "runPipelineWithFlowOptions failed validation:\nKey: 'RunPipelineWithFlowOptions.FlowID' Error:Field validation "
       "for 'FlowID" +
           required +
           "\nKey: 'RunPipelineWithFlowOptions.ReturnAnalyzedText' Error:Field validation for "
           "'ReturnAnalyzedText" +
           required},
      {[](zqx::ZanticZqxV1& c) {
         // The record passes the check for required fields, but flows without content are not
         // usable input and there is no text to fall back on.
         zqx::AnalyticFlowBeanInput flowsOnly;
         flowsOnly.AnnotatorFlows = std::vector<zqx::AnnotatorFlow>{SimpleFlow()};
         auto o = zqx::NewRunPipelineWithFlowOptions("f", true).SetAnalyticFlowBeanInput(flowsOnly);
         return Of(c.RunPipelineWithFlow(&o));
       },
       "Text must be supplied to be analyzed"},
      {[](zqx::ZanticZqxV1& c) {
         // A missing archive has its own message, without the name of the record or the wording of
         // the field checks.
         auto o = zqx::NewCartridgesPostMultipartOptions();
         return Of(c.CartridgesPostMultipart(&o));
       },
       "Archive File must be supplied"},
      {[](zqx::ZanticZqxV1& c) {
         auto o = zqx::NewCartridgesPutMultipartOptions();
         return Of(c.CartridgesPutMultipart(&o));
       },
       "Archive File must be supplied"},
      {[](zqx::ZanticZqxV1& c) {
         // Setting another field does not make up for the missing archive.
         auto o = zqx::NewDeployCartridgeOptions().SetUpdate(true);
         return Of(c.DeployCartridge(&o));
       },
       "Archive File must be supplied"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = c.call(*client);
    ASSERT_TRUE(outcome.error) << c.error;
    EXPECT_EQ(outcome.error->message, c.error);
    // With no request there is no response to attach, which lets a caller tell a refusal from an
    // error answer.
    EXPECT_EQ(outcome.response, nullptr) << c.error;
  }
  // Checked once after the loop, as a single request from any row is enough to break it.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(Operations, PassServiceAndDecodingErrorsThrough) {
  // An error answer: the service's message, with the response.
  server.On("GET", "/api/v1/profiles/p", Reply::Json(404, R"({"code":404,"message":"Profile p not found"})"));
  auto missing = client->GetProfilesByID(Ptr(zqx::NewGetProfilesByIdOptions("p")));
  ASSERT_TRUE(missing.Error);
  // The text is the message member of the answer's body, not the status text.
  EXPECT_EQ(missing.Error->message, "Profile p not found");
  ASSERT_NE(missing.Response, nullptr);
  EXPECT_EQ(missing.Response->StatusCode, 404);
  EXPECT_FALSE(missing.Result);

  // A body that does not fit the model: the decoding error, the raw object kept.
  server.On("GET", "/api/v1/profiles/q", Reply::Json(200, R"({"id":5})"));
  auto wrong = client->GetProfilesByID(Ptr(zqx::NewGetProfilesByIdOptions("q")));
  ASSERT_TRUE(wrong.Error);
  // The message leads from the model to the property that did not fit. What follows depends on the
  // decoder and is left open.
  EXPECT_THAT(wrong.Error->message, StartsWith("error unmarshalling ZqxProfile: error unmarshalling property 'id'"));
  EXPECT_FALSE(wrong.Result);
  // The answer was valid JSON, so it stays readable through the response even though no typed
  // result could be made from it.
  EXPECT_EQ(ResultJson(*wrong.Response), R"({"id":5})");

  // JSON that is no object has no place in the property holder.
  server.On("GET", "/api/v1/profiles/r", Reply::Json(200, "[1,2]"));
  auto array = client->GetProfilesByID(Ptr(zqx::NewGetProfilesByIdOptions("r")));
  ASSERT_TRUE(array.Error);
  EXPECT_EQ(array.Error->message,
            "An error occurred while unmarshalling the response body: expected a JSON object but found array");
  ASSERT_NE(array.Response, nullptr);
  // An array cannot be kept as the parsed result, so its bytes are preserved in RawResult and the
  // caller can still inspect them.
  EXPECT_EQ(std::string(array.Response->RawResult->begin(), array.Response->RawResult->end()), "[1,2]");

  // The same for a response-form operation.
  server.On("DELETE", "/api/v1/flows/f", Reply::Json(200, R"({"publish":"yes"})"));
  auto deleted = client->DeleteFlows(Ptr(zqx::NewDeleteFlowsOptions("f")));
  ASSERT_TRUE(deleted.Error);
  // Here too the property is named and the parsed object stays in the response.
  EXPECT_THAT(deleted.Error->message, HasSubstr("property 'publish'"));
  EXPECT_EQ(ResultJson(*deleted.Response), R"({"publish":"yes"})");

  // The health check reports a server error status as an error.
  server.On("GET", "/api/v1/status/health_check", Reply::Json(503, R"({"serviceState":"ERROR"})"));
  auto health = client->GetHealthCheckStatus(Ptr(zqx::NewGetHealthCheckStatusOptions()));
  ASSERT_TRUE(health.Error);
  // This body has no message member, so the status text is used instead.
  EXPECT_EQ(health.Error->message, "Service Unavailable");
  EXPECT_EQ(health.Response->StatusCode, 503);
}

// A success without a JSON object: no typed result, and the body only as the raw result.
TEST_F(Operations, AnswersWithoutAJsonObjectGiveAnAbsentResult) {
  struct Case {
    const char* name;
    Reply reply;
    // Absent means that RawResult must not be set; an empty string means that it is set and holds
    // no bytes.
    std::optional<std::string> raw;
  };
  // The first two answers are kept as raw bytes, even when there are none. A JSON null is parsed
  // successfully and leaves nothing behind, neither a raw nor a parsed result.
  const std::vector<Case> cases = {
      {"no content", Reply::With(204, "", ""), ""},
      {"plain text", Reply::With(200, "text/plain", "all good"), "all good"},
      {"JSON null", Reply::Json(200, "null"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.On("GET", "/api/v1/profiles/p", c.reply);
    auto one = client->GetProfilesByID(Ptr(zqx::NewGetProfilesByIdOptions("p")));
    ASSERT_FALSE(one.Error) << one.Error->message;
    EXPECT_FALSE(one.Result);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(one.Response->Result));
    // Presence is compared first and ends the test on a mismatch, so that RawResult is not read
    // while unset.
    ASSERT_EQ(one.Response->RawResult.has_value(), c.raw.has_value());
    if (c.raw) {
      EXPECT_EQ(std::string(one.Response->RawResult->begin(), one.Response->RawResult->end()), *c.raw);
    }

    // The same answer goes to an operation that returns a map. There the result is present and
    // empty, and the response reads as an empty object, so callers can loop over it without a
    // check.
    server.On("GET", "/api/v1/profiles", c.reply);
    auto all = client->GetProfiles(Ptr(zqx::NewGetProfilesOptions()));
    ASSERT_FALSE(all.Error) << all.Error->message;
    ASSERT_TRUE(all.Result);
    EXPECT_TRUE(all.Result->empty());
    EXPECT_EQ(ResultJson(*all.Response), "{}");
  }
}

TEST_F(Operations, DeleteUserSpecificArtifactsReadsNoBody) {
  server.On("DELETE", "/api/v1/user_data", Reply::With(204, "", ""));
  auto deleted = client->DeleteUserSpecificArtifacts(Ptr(zqx::NewDeleteUserSpecificArtifactsOptions()));
  ASSERT_FALSE(deleted.Error) << deleted.Error->message;
  ASSERT_NE(deleted.Response, nullptr);
  EXPECT_EQ(deleted.Response->StatusCode, 204);
  // Result stays at its empty alternative, since a 204 brings nothing to decode.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(deleted.Response->Result));
  const auto sent = server.OnlyRequest();
  // The version is sent even though the operation has no parameters of its own here.
  EXPECT_EQ(sent.rawQuery, kVersionQuery);
  EXPECT_FALSE(sent.HasHeader("Accept"));
}

TEST_F(Operations, ReadTheServiceURLWhenTheyBuildTheRequest) {
  // A second server with its own path prefix. A client that held on to the URL it was created with
  // would call the fixture's server, and the count below would stay at 0.
  FakeServer other;
  other.On("GET", "/other/v1/cartridges", Reply::Json(200, "{}"));
  ASSERT_TRUE(client->SetServiceURL(other.URL() + "/other"));
  auto listed = client->CartridgesGet(Ptr(zqx::NewCartridgesGetOptions()));
  EXPECT_FALSE(listed.Error);
  EXPECT_EQ(other.Requests().size(), 1u);

  // The setter accepts an empty URL; the refusal comes from the next operation, when it builds its
  // request.
  ASSERT_TRUE(client->SetServiceURL(""));
  auto refused = client->CartridgesGet(Ptr(zqx::NewCartridgesGetOptions()));
  ASSERT_TRUE(refused.Error);
  EXPECT_EQ(refused.Error->message, "The service URL is required.");
  // Refused before sending, so there is no response.
  EXPECT_EQ(refused.Response, nullptr);
}

}  // namespace
}  // namespace vexa::client_tests
