// Opening the HTTP library by name: a file that is not there, or a library that is not the HTTP
// library, gives a message naming the file and what is wrong; the installed one is
// recent enough.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/http/curl_api.h"

namespace vexa::platform::http::internal {
namespace {

using ::testing::HasSubstr;

TEST(CurlLibrary, FileThatCannotServeIsNamedWithTheReason) {
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {"libvexa-no-such-library.so.1", "cannot open shared object file"},
      // A real shared library, but not the HTTP one: the first missing function is named.
      {"libz.so.1", "it has no curl_global_init"},
  };
  for (const auto& c : cases) {
    const auto opened = OpenCurlFile(c.file);
    ASSERT_FALSE(opened.has_value()) << c.file;
    EXPECT_THAT(opened.error(), HasSubstr("cannot load the HTTP library " + c.file + ": "));
    EXPECT_THAT(opened.error(), HasSubstr(c.reason));
  }
}

TEST(CurlLibrary, InstalledLibraryIsOpenedOnceAndIsRecentEnough) {
  const auto& api = Curl();
  ASSERT_TRUE(api.has_value()) << api.error();
  EXPECT_GE(api->versionInfo(CURLVERSION_NOW)->version_num, kOldestCurl);
  EXPECT_EQ(&Curl(), &api);
}

}  // namespace
}  // namespace vexa::platform::http::internal
