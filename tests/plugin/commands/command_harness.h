// Runs the plugin's command tree in this process, over string streams, against a recording
// fake service on 127.0.0.1: the working directory is a fresh temporary directory with a
// credentials file that points at the fake server, which also answers the token requests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "support/fake_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vexa::plugin::commands::testing {

using vexa::testing::FakeServer;
using vexa::testing::RecordedRequest;
using vexa::testing::Reply;

inline constexpr char kServiceVersion[] = "2023-06-01";
inline constexpr char kAccessToken[] = "tok-123";

// What a user would have seen of one run.
struct RunOutcome {
  std::string out;
  std::string err;
  int status = 0;
};

// What the command tree's own Execute gave back, before anything reports it.
struct TreeOutcome {
  Result<void> result;
  std::string out;
  std::string err;
};

class CommandHarness : public ::testing::Test {
 protected:
  CommandHarness();
  ~CommandHarness() override;

  // The whole run as the process entry finishes it: output, failure report and exit status.
  RunOutcome Run(const std::vector<std::string>& args);
  // Only the tree: the error a command returns, with its kind, before anything reports it.
  TreeOutcome Parse(const std::vector<std::string>& args);

  // Scripts the token answer and then the service's answer for one request.
  void Answer(const std::string& method, const std::string& path, Reply reply);
  // Requests that reached the server since the last call (token requests included).
  std::vector<RecordedRequest> NewRequests();
  // The service URL written to the credentials file ("<server>/api").
  std::string ServiceURL() const { return server.URL() + "/api"; }

  FakeServer server;
  vexa::testing::TempDir cwd;

 private:
  vexa::testing::ScopedEnv env_;
  std::optional<vexa::testing::ScopedCwd> inCwd_;
  bool savedColors_ = false;
  size_t seen_ = 0;
};

}  // namespace vexa::plugin::commands::testing
