// The HTTP library is loaded by the first request only: runs that send nothing never load it,
// and a request made where it cannot be loaded fails with a message naming it. Runs that send
// nothing load no other library that is linked in either.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <filesystem>

#include "cli/service_fixture.h"

namespace vexa::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kHttpLibrary[] = "libcurl.so.4";

// Where this system keeps a shared library that is not the HTTP library.
std::filesystem::path otherLibrary() {
  void* handle = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  link_map* map = nullptr;
  if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
  return map->l_name;
}

class HttpLibraryCli : public CliFixture {
 protected:
  TempDir loaderLog;

  void SetUp() override {
    // Nothing listens on port 1: a request that gets as far as connecting fails there.
    iamBase_ = "http://127.0.0.1:1";
    WriteCredentials("http://127.0.0.1:1/api");
  }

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

TEST_F(HttpLibraryCli, RunsThatSendNothingNeverLoadIt) {
  const std::vector<std::vector<std::string>> runs = {
      {"SendMetadata"},
      {"zantic", "--help"},
      {"zantic", "analyze", "--help"},
      {"zantic", "status", "--bogus"},
      {"zantic", "analyze", "--unstructured", "[{\"text\":"},
  };
  for (const auto& args : runs) {
    const auto [run, log] = VexaLoading(args);
    EXPECT_NE(run.status, -1) << args.back();
    EXPECT_THAT(log, HasSubstr("libc.so")) << "the loader report is missing: " << args.back();
    EXPECT_THAT(log, Not(HasSubstr(kHttpLibrary))) << args.back();
  }
}

TEST_F(HttpLibraryCli, FirstRequestLoadsIt) {
  const auto [run, log] = VexaLoading({"zantic", "status"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("POST \"http://127.0.0.1:1/identity/token\": "));
  EXPECT_THAT(log, HasSubstr(kHttpLibrary));
}

TEST_F(HttpLibraryCli, RequestWhereItCannotBeLoadedFailsNamingIt) {
  // Found first on the library path: an empty file, or a library without its functions.
  const auto other = otherLibrary();
  ASSERT_FALSE(other.empty());
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {{"empty", "file too short"}, {"other", "it has no curl_global_init"}};
  for (const auto& c : cases) {
    TempDir libraries;
    if (c.name == "empty") {
      libraries.Write(kHttpLibrary, "");
    } else {
      std::filesystem::copy_file(other, libraries.Path() + "/" + kHttpLibrary);
    }
    const auto r = Vexa({"zantic", "status"}, {{"LD_LIBRARY_PATH", libraries.Path()}});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_THAT(r.err, HasSubstr("FAILED\n")) << c.name;
    EXPECT_THAT(r.err, HasSubstr("POST \"http://127.0.0.1:1/identity/token\": cannot load the "
                                 "HTTP library libcurl.so.4: "))
        << c.name;
    EXPECT_THAT(r.err, HasSubstr(c.reason)) << c.name;
  }
}

// A run that sends nothing loads none of the libraries that are linked into the program or
// opened on demand (each one would cost every start).
TEST_F(HttpLibraryCli, RunsThatSendNothingLoadNoLibraryThatIsLinkedInOrOpenedLater) {
  const std::vector<std::vector<std::string>> runs = {
      {"SendMetadata"},
      {"zantic", "--help"},
      {"zantic", "analyze", "--nope"},
      {"zantic", "analyze", "--unstructured", "[{\"text\":"},
  };
  // These libraries are linked in and the HTTP library waits for a request. So is the C++
  // runtime, except under the address sanitizer, whose own runtime is a shared library that
  // brings it along.
  std::vector<std::string> unwanted = {"libz.", "libutf8proc", "libcurl"};
#if !defined(__SANITIZE_ADDRESS__)
  unwanted.insert(unwanted.end(), {"libstdc++", "libgcc_s"});
#endif
  for (const auto& args : runs) {
    const auto [run, log] = VexaLoading(args);
    EXPECT_NE(run.status, -1) << args.back();
    ASSERT_THAT(log, HasSubstr("libc.so")) << "the loader report is missing: " << args.back();
    for (const auto& library : unwanted) EXPECT_THAT(log, Not(HasSubstr(library))) << args.back();
  }
}

}  // namespace
}  // namespace vexa::testing
