#include "plugin/commands/command_harness.h"

#include <cstddef>
#include <sstream>
#include <utility>

#include "plugin/commands/root.h"
#include "sdk/cirrane/terminal/colors.h"
#include "sdk/plugin/start.h"

namespace vexa::plugin::commands::testing {
namespace {

// Carries kAccessToken, so a test can look for the same token in the Authorization header.
std::string tokenAnswer() {
  return std::string(R"({"access_token":")") + kAccessToken +
         R"(","refresh_token":"r","token_type":"Bearer","expires_in":3600,"expiration":4102444800})";
}

}  // namespace

CommandHarness::CommandHarness() {
  // Only the credentials file written here configures the client; nothing of the machine's
  // own settings may leak in.
  env_.Set("IAM_ENDPOINT", server.URL())
      .Set("HOME", cwd.Path())
      .Unset("ORVANE_CREDENTIALS_FILE")
      .Unset("VCAP_SERVICES")
      .Unset("ZQX_SERVICE_URL")
      .Unset("ZQX_SERVICE_APIKEY")
      .Unset("ZQX_SERVICE_VERSION")
      .Unset("ZQX_SERVICE_AUTH_TYPE");
  cwd.Write("orvane-credentials.env", "ZQX_SERVICE_URL=" + ServiceURL() +
                                          "\nZQX_SERVICE_APIKEY=test-api-key\nZQX_SERVICE_VERSION=" + kServiceVersion +
                                          "\n");
  inCwd_.emplace(cwd.Path());
  savedColors_ = sdk::cirrane::terminal::ColorSwitch();
  sdk::cirrane::terminal::SetColorSwitch(false);
}

CommandHarness::~CommandHarness() {
  sdk::cirrane::terminal::SetColorSwitch(savedColors_);
  // Leaves the temporary directory while cwd still exists.
  inCwd_.reset();
}

RunOutcome CommandHarness::Run(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  RunOutcome outcome;
  {
    CommandTree tree(in, out, err);
    if (auto result = tree.Execute(args); !result) {
      tree.ReportFailure(result.error());
      outcome.status = sdk::plugin::ExitStatus(result.error());
    }
  }
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

TreeOutcome CommandHarness::Parse(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  CommandTree tree(in, out, err);
  Result<void> result = tree.Execute(args);
  return {std::move(result), out.str(), err.str()};
}

void CommandHarness::Answer(const std::string& method, const std::string& path, Reply reply) {
  server.On("POST", "/identity/token", Reply::Json(200, tokenAnswer()));
  server.On(method, path, std::move(reply));
}

std::vector<RecordedRequest> CommandHarness::NewRequests() {
  auto all = server.Requests();
  // seen_ counts the requests already handed out: with 2 seen and 4 recorded, the last two are
  // returned.
  std::vector<RecordedRequest> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
  seen_ = all.size();
  return fresh;
}

}  // namespace vexa::plugin::commands::testing
