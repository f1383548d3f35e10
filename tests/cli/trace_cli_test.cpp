// The HTTP trace, proxies and colour conventions end to end: the plugin binary against a
// recording fake server (and a recording proxy), checking standard output, standard error and
// the trace file.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "cli/service_fixture.h"
#include "support/recording_proxy.h"

namespace vexa::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr char kProfiles[] = R"({"p1":{"id":"p1","name":"First"}})";

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Trace : public WireCli {
 protected:
  void ExpectProfiles(int times) {
    for (int i = 0; i < times; ++i) {
      ExpectToken();
      server.On("GET", "/api/v1/profiles", Reply::Json(200, kProfiles));
    }
  }
};

TEST_F(Trace, BothExchangesGoToStandardErrorAndStandardOutputStaysTheSame) {
  ExpectProfiles(3);
  const auto plain = Vexa({"zantic", "profiles", "--output", "json"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(plain.err, "");
  for (const auto& [name, value] :
       std::map<std::string, std::string>{{"CUMULO_TRACE", "true"}, {"CIRRANE_TRACE", "TRUE"}}) {
    const auto traced = Vexa({"zantic", "profiles", "--output", "json"}, {{name, value}});
    ASSERT_EQ(traced.status, 0) << traced.err;
    EXPECT_EQ(traced.out, plain.out) << name;
    const std::string& err = traced.err;
    const auto tokenRequest = err.find("POST " + server.URL() + "/identity/token\n");
    const auto tokenAnswer = err.find("RESPONSE: [", tokenRequest);
    const auto serviceRequest = err.find("GET " + server.URL() + "/api/v1/profiles?version=2023-06-01\n");
    const auto serviceAnswer = err.find("RESPONSE: [", serviceRequest);
    ASSERT_NE(tokenRequest, std::string::npos) << err;
    ASSERT_NE(serviceRequest, std::string::npos) << err;
    EXPECT_LT(tokenAnswer, serviceRequest) << err;
    ASSERT_NE(serviceAnswer, std::string::npos) << err;
    EXPECT_EQ(count(err, "REQUEST: ["), 2u) << err;
    EXPECT_EQ(count(err, "HTTP/1.1 200 OK\n"), 2u) << err;
    EXPECT_THAT(err, HasSubstr("Content-Type: application/x-www-form-urlencoded\n"));
    EXPECT_THAT(err, HasSubstr("Authorization: Bearer [PRIVATE DATA HIDDEN]\n"));
    EXPECT_THAT(err.substr(serviceAnswer), HasSubstr(kProfiles));
    EXPECT_THAT(err, Not(HasSubstr("tok-123")));
  }
}

// The service's connection is made while the token request runs, but its request is traced only
// once it is sent: a refused token leaves the token exchange alone in the trace.
TEST_F(Trace, ARefusedTokenIsTheOnlyExchangeTraced) {
  server.On("POST", "/identity/token", Reply::Json(400, R"({"errorMessage":"Provided API key could not be found."})"));
  const auto traced = Vexa({"zantic", "profiles", "--output", "json"}, {{"CUMULO_TRACE", "true"}});
  EXPECT_EQ(traced.status, 1);
  const std::string& err = traced.err;
  EXPECT_EQ(count(err, "REQUEST: ["), 1u) << err;
  EXPECT_EQ(count(err, "POST " + server.URL() + "/identity/token\n"), 1u) << err;
  EXPECT_EQ(count(err, "HTTP/1.1 400 Bad Request\n"), 1u) << err;
  EXPECT_THAT(err, Not(HasSubstr("/api/v1/profiles"))) << err;
}

TEST_F(Trace, OffSettingsPrintNothing) {
  ExpectProfiles(2);
  for (const char* off : {"false", "FALSE"}) {
    const auto r = Vexa({"zantic", "profiles", "--output", "json"}, {{"CUMULO_TRACE", off}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << off;
  }
}

TEST_F(Trace, AFileSettingAppendsToAnOwnerOnlyFileAndLeavesStandardErrorAlone) {
  ExpectProfiles(2);
  const std::string path = home.Path() + "/vexa-trace.log";
  for (int run = 0; run < 2; ++run) {
    const auto r = Vexa({"zantic", "profiles", "--output", "json"}, {{"CUMULO_TRACE", path}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  const std::string text = ReadFileText(path);
  EXPECT_EQ(count(text, "POST " + server.URL() + "/identity/token\n"), 2u) << text;
  EXPECT_EQ(count(text, "GET " + server.URL() + "/api/v1/profiles?version=2023-06-01\n"), 2u) << text;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Trace, AFileThatCannotBeWrittenIsReportedAndTheCommandStillRuns) {
  ExpectProfiles(1);
  const auto r =
      Vexa({"zantic", "profiles", "--output", "json"}, {{"CUMULO_TRACE", home.Path() + "/no/such/dir/t.log"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("The HTTP trace cannot be written: "));
  EXPECT_THAT(r.err, HasSubstr("/no/such/dir/t.log"));
  EXPECT_EQ(r.out.substr(0, 1), "{");
}

TEST_F(Trace, LongAnswersAreCutInTheTraceButPrintedWhole) {
  ExpectToken();
  std::string annotators = "{";
  for (int i = 0; annotators.size() < 100 * 1024; ++i) {
    annotators += (i ? "," : "") + std::string("\"a") + std::to_string(i) + "\":{\"description\":\"" +
                  std::string(100, 'd') + "\"}";
  }
  annotators += "}";
  server.On("GET", "/api/v1/annotators", Reply::Json(200, annotators));
  const auto r = Vexa({"zantic", "annotators", "--output", "json"}, {{"CUMULO_TRACE", "true"}});
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_THAT(
      r.err, HasSubstr("\n[body cut: the first 65536 bytes of " + std::to_string(annotators.size()) + " are shown]\n"));
  EXPECT_EQ(nlohmann::json::parse(r.out).size(), nlohmann::json::parse(annotators).size());
}

// Canary secrets in the key, the token answer and the refusal: none of them may show anywhere,
// whichever request the command makes and wherever the trace goes.
class Canary : public CliFixture {
 protected:
  static constexpr char kKey[] = "CANARY-APIKEY-7f3a9c";
  FakeServer server;

  void SetUp() override {
    iamBase_ = server.URL();
    WriteCredentials(server.URL() + "/api", kKey);
    cwd.Write("c.zip", "PK\x03\x04 archive bytes");
  }
  void ExpectCanaryToken() {
    server.On("POST", "/identity/token",
              Reply::Json(200, R"({"access_token":"CANARY-ACCESS-51d2","refresh_token":"CANARY-REFRESH-90ab",)"
                               R"("token_type":"Bearer","expires_in":3600,"expiration":4102444800})"));
  }
};

TEST_F(Canary, NoSecretShowsInAnyOutputOrTraceForAnyRequestKind) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void()> script;
    int status;
  };
  const std::vector<Case> cases = {
      {"read",
       {"zantic", "profiles", "--output", "json"},
       [&] {
         ExpectCanaryToken();
         server.On("GET", "/api/v1/profiles", Reply::Json(200, kProfiles));
       },
       0},
      {"JSON body",
       {"zantic", "profile-create", "--id", "p1", "--name", "n", "--output", "json"},
       [&] {
         ExpectCanaryToken();
         server.On("POST", "/api/v1/profiles", Reply::Json(201, "{}"));
       },
       0},
      {"multipart upload",
       {"zantic", "cartridge-create", "--archive-file", "c.zip", "--output", "json"},
       [&] {
         ExpectCanaryToken();
         server.On("POST", "/api/v1/cartridges", Reply::Json(202, R"({"code":202})"));
       },
       0},
      {"token refusal echoing the key",
       {"zantic", "profiles", "--output", "json"},
       [&] {
         server.On("POST", "/identity/token",
                   Reply::Json(
                       400, std::string(R"({"errorMessage":"Provided API key could not be found: )") + kKey + R"("})"));
       },
       1},
  };
  for (const Case& c : cases) {
    for (const bool toFile : {false, true}) {
      c.script();
      const std::string path = home.Path() + "/trace-" + std::to_string(toFile) + ".log";
      const auto r = Vexa(c.args, {{"CUMULO_TRACE", toFile ? path : "true"}});
      EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
      const std::string trace = toFile ? ReadFileText(path) : r.err;
      EXPECT_THAT(trace, HasSubstr("REQUEST: [")) << c.name;
      for (const std::string& text : {r.out, r.err, trace}) {
        EXPECT_THAT(text, Not(HasSubstr("CANARY"))) << c.name << (toFile ? " (file)" : "") << "\n" << text;
        EXPECT_THAT(text, Not(HasSubstr("7f3a9c"))) << c.name;
      }
    }
  }
  const std::string multipart = ReadFileText(home.Path() + "/trace-1.log");
  EXPECT_THAT(multipart, HasSubstr("  part \"archive_file\", file \"filename\""));
  EXPECT_THAT(multipart, HasSubstr(", 18 bytes\n"));
  EXPECT_THAT(multipart, Not(HasSubstr("archive bytes")));
  EXPECT_THAT(multipart, HasSubstr("apikey=[PRIVATE DATA HIDDEN]"));
  EXPECT_THAT(multipart, HasSubstr("\"access_token\":\"[PRIVATE DATA HIDDEN]\""));
  EXPECT_THAT(multipart, HasSubstr("Provided API key could not be found: [PRIVATE DATA HIDDEN]"));
}

class Proxy : public WireCli {};

TEST_F(Proxy, BothRequestsGoThroughTheProxyNamedInUpperCase) {
  ExpectToken();
  server.On("GET", "/api/v1/profiles", Reply::Json(200, kProfiles));
  RecordingProxy proxy;
  const auto r = Vexa({"zantic", "profiles", "--output", "json"}, {{"HTTP_PROXY", proxy.URL()}});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto seen = proxy.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, server.URL() + "/identity/token");
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].target, server.URL() + "/api/v1/profiles?version=2023-06-01");
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(Proxy, TheTraceNamesTheProxyAndTheVariableItCameFrom) {
  ExpectToken();
  server.On("GET", "/api/v1/profiles", Reply::Json(200, kProfiles));
  RecordingProxy proxy;
  const auto r =
      Vexa({"zantic", "profiles", "--output", "json"}, {{"http_proxy", proxy.URL()}, {"CUMULO_TRACE", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("] via proxy " + proxy.URL() + " (from http_proxy)\nPOST "));
  EXPECT_THAT(r.err, HasSubstr("] via proxy " + proxy.URL() + " (from http_proxy)\nGET "));
}

TEST_F(Proxy, ExcludedHostsAreReachedDirectly) {
  ExpectToken();
  server.On("GET", "/api/v1/profiles", Reply::Json(200, kProfiles));
  RecordingProxy proxy;
  const auto r = Vexa({"zantic", "profiles", "--output", "json"},
                      {{"http_proxy", proxy.URL()}, {"NO_PROXY", "localhost,127.0.0.1"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(proxy.Requests(), IsEmpty());
}

TEST_F(Proxy, ARefusingProxyIsNamedWithoutItsCredentials) {
  RecordingProxy proxy(407);
  const std::string withCredentials = "http://someone:CANARY-PROXY-PW@" + proxy.URL().substr(7);
  const auto r =
      Vexa({"zantic", "profiles", "--output", "json"}, {{"HTTP_PROXY", withCredentials}, {"CUMULO_TRACE", "true"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("the proxy " + proxy.URL() + " refused the request: 407 Proxy Authentication Required"));
  EXPECT_THAT(r.err, Not(HasSubstr("CANARY")));
  EXPECT_THAT(r.err, Not(HasSubstr("someone")));
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

}  // namespace
}  // namespace vexa::testing
