// Which shared libraries a run loads: one that sends nothing loads none of those that are linked
// into the program or opened on demand (each one would cost every start).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/service_fixture.h"

namespace vexa::testing {

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class LoadedLibrariesCli : public CliFixture {
 protected:
  TempDir loaderLog;

  // Runs the plugin with the dynamic loader reporting every library it opens, and returns that
  // report with what the run printed.
  std::pair<ProcessResult, std::string> VexaLoading(std::vector<std::string> args) {
    auto result = Vexa(std::move(args), {{"LD_DEBUG", "libs"}, {"LD_DEBUG_OUTPUT", loaderLog.Path() + "/ld"}});
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(loaderLog.Path())) {
      log += ReadFileText(entry.path());
      std::filesystem::remove(entry.path());
    }
    return {std::move(result), std::move(log)};
  }
};

TEST_F(LoadedLibrariesCli, RunsThatSendNothingLoadNoLibraryThatIsLinkedInOrOpenedLater) {
  const std::vector<std::vector<std::string>> runs = {
      {"SendMetadata"},
      {"zantic", "--help"},
      {"zantic", "analyze", "--nope"},
      {"zantic", "analyze", "--unstructured", "[{\"text\":"},
  };
  // The C++ runtime and these libraries are linked in; the HTTP library waits for a request.
  const char* const unwanted[] = {"libstdc++", "libgcc_s", "libsimdjson", "libz.", "libutf8proc", "libcurl"};
  for (const auto& args : runs) {
    const auto [run, log] = VexaLoading(args);
    EXPECT_NE(run.status, -1) << args.back();
    ASSERT_THAT(log, HasSubstr("libc.so")) << "the loader report is missing: " << args.back();
    for (const char* library : unwanted) EXPECT_THAT(log, Not(HasSubstr(library))) << args.back();
  }
}

}  // namespace
}  // namespace vexa::testing
