// Runs the plugin binary in a working directory with a credentials file that points at a
// service on 127.0.0.1: the stand-in service, or a recording fake server for wire checks.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/fake_server.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/standin/standin.h"

namespace vexa::testing {

inline constexpr char kTestApiKey[] = "test-api-key-0123";

class CliFixture : public ::testing::Test {
 protected:
  TempDir cwd, home;

  void WriteCredentials(const std::string& url, const std::string& apiKey = kTestApiKey,
                        const std::string& version = "2023-06-01") {
    cwd.Write("orvane-credentials.env",
              "ZQX_SERVICE_URL=" + url + "\nZQX_SERVICE_APIKEY=" + apiKey + "\nZQX_SERVICE_VERSION=" + version + "\n");
  }

  ProcessResult Vexa(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    std::map<std::string, std::string> all{{"HOME", home.Path()}, {"CUMULO_CONFIG_HOME", home.Path() + "/config"}};
    if (!iamBase_.empty()) all["IAM_ENDPOINT"] = iamBase_;
    for (auto& [k, v] : env) all[k] = v;
    return RunVexa(std::move(args), all, cwd.Path());
  }

  std::string iamBase_;
};

// Against the stand-in service, which keeps state like the real one.
class StandinCli : public CliFixture {
 protected:
  tools::StandinService standin{tools::StandinOptions{.apiKey = kTestApiKey}};

  void SetUp() override {
    ASSERT_GT(standin.Start(), 0);
    iamBase_ = standin.IAMBase();
    WriteCredentials(standin.ServiceURL());
  }
};

inline std::string TokenAnswer() {
  return R"({"access_token":"tok-123","refresh_token":"r","token_type":"Bearer","expires_in":3600,"expiration":4102444800})";
}

// Against a recording fake server: the token request and one scripted service answer.
class WireCli : public CliFixture {
 protected:
  FakeServer server;

  void SetUp() override {
    iamBase_ = server.URL();
    WriteCredentials(server.URL() + "/api");
  }
  void ExpectToken() { server.On("POST", "/identity/token", Reply::Json(200, TokenAnswer())); }
  // The request that reached the service (the one after the token request).
  RecordedRequest ServiceRequest() {
    auto all = server.Requests();
    EXPECT_EQ(all.size(), 2u);
    return all.empty() ? RecordedRequest{} : all.back();
  }
};

}  // namespace vexa::testing
