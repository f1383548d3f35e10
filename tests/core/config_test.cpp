/*
 * Checks how a service's properties are found, from the raw text of a credentials file to the map
 * that getServiceProperties returns. The path runs through readCredentialLines, which cuts a
 * stream into lines of limited length, and parsePropertyStrings, which picks the entries for one
 * service; a credentials file is tried before plain environment variables, and VCAP_SERVICES is
 * tested as a source by itself. The lookup depends on process-wide state: the environment, the
 * working directory and the home directory. The fixture therefore sets all three before each of
 * its tests, and CredentialFileProblem is read after a lookup to see what that lookup reported.
 */
#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/config_utils.h"
#include "core/helpers.h"
#include "platform/os/files.h"
#include "scoped_test_env.h"
#include "support/temp_dir.h"

namespace vexa::core {
namespace {

using testing::ScopedCwd;
using testing::ScopedEnv;
using vexa::testing::TempDir;

// The service name becomes a prefix by upper-casing it and turning dashes into underscores, so
// "zqx-service" selects names starting with "ZQX_SERVICE_". The match is case-sensitive, and a
// line without "=" or with nothing after the prefix is dropped.
TEST(ParsePropertyStrings, KeepsOnlyNamesWithTheExactPrefix) {
  const std::vector<std::string> lines = {
      "  # ZQX_SERVICE_URL=commented",
      "",
      "   ",
      "ZQX_SERVICE_URL=https://first",
      "ZQX_SERVICE_URL = spaced",
      "ZQX_SERVICE_APIKEY=a=b",
      "ZQX_SERVICE_=nothing after the prefix",
      "zqx_service_url=lower case",
      "ZQX_SERVICE_NOEQUALS",
      "\t ZQX_SERVICE_VERSION=  2023-01-01 \t",
      "OTHER_URL=x",
      "ZQX_SERVICE_URL=https://second",
  };
  const auto props = parsePropertyStrings("zqx-service", lines);
  ASSERT_TRUE(props.has_value());
  // A line is split at its first "=", hence "a=b" as a value. Whitespace is trimmed from the
  // line's ends and from the value but not from the end of the name, so "ZQX_SERVICE_URL = spaced"
  // is stored under "URL " and does not collide with "URL". Of the two plain URL lines the later
  // one wins.
  const ServiceProperties expected = {
      {"URL", "https://second"}, {"URL ", "spaced"}, {"APIKEY", "a=b"}, {"VERSION", "2023-01-01"}};
  EXPECT_EQ(*props, expected);
  // No matching entry gives an empty optional, not an empty map, which is how a caller can tell
  // that this source had nothing.
  EXPECT_FALSE(parsePropertyStrings("zqx-service", {}).has_value());
  EXPECT_FALSE(parsePropertyStrings("zqx-service", {"OTHER_URL=x"}).has_value());
  EXPECT_EQ(servicePrefix("my-service"), "MY_SERVICE_");
  EXPECT_EQ(servicePrefix("zantic_zqx"), "ZANTIC_ZQX_");
}

TEST(CredentialLines, StopAtALineThatDoesNotFitTheBuffer) {
  const std::string fits(kCredentialLineLimit - 1, 'a');  // with its "\n" exactly the limit
  // Fills the limit before any newline, so it is refused even as the last line of the text, where
  // no newline follows.
  const std::string tooLong(kCredentialLineLimit, 'b');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CR before LF dropped", "A=1\r\nB=2\n\nC=3", {"A=1", "B=2", "", "C=3"}},
      {"longest line kept", "A=1\n" + fits + "\nB=2\n", {"A=1", fits, "B=2"}},
      {"too long line ends reading", "A=1\n" + tooLong + "\nB=2\n", {"A=1"}},
      {"unfinished last line of the whole size", "A=1\n" + tooLong, {"A=1"}},
      {"unfinished last line that fits", "A=1\n" + fits, {"A=1", fits}},
      {"byte-order mark before the first entry dropped",
       "\xEF\xBB\xBF"
       "A=1\nB=2\n",
       {"A=1", "B=2"}},
      {"byte-order mark elsewhere kept",
       "A=1\n\xEF\xBB\xBF"
       "B=2\n",
       {"A=1",
        "\xEF\xBB\xBF"
        "B=2"}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    const auto lines = readCredentialLines(in);
    EXPECT_EQ(lines.size(), c.lines.size()) << c.name;
    // Compared inside EXPECT_TRUE so that a failure prints the case name and not lines of tens of
    // thousands of characters; the size check above gives the first hint.
    EXPECT_TRUE(lines == c.lines) << c.name;
  }
}

// Every test of the sources runs in an empty working and home directory with no credentials
// in the environment.
class ServicePropertiesTest : public ::testing::Test {
 protected:
  ServicePropertiesTest() : cwd_(work_.Path()) {
    env_.Set("HOME", home_.Path())
        .Set("USERPROFILE", home_.Path())
        .Unset("HOMEDRIVE")
        .Unset("HOMEPATH")
        .Unset("ORVANE_CREDENTIALS_FILE")
        .Unset("VCAP_SERVICES")
        .Unset("ZQX_SERVICE_URL")
        .Unset("ZQX_SERVICE_APIKEY");
  }

  // Declaration order matters: cwd_ is built from work_, and destruction runs in reverse, so the
  // environment and working directory guards end before the directories they refer to.
  TempDir work_;
  TempDir home_;
  ScopedCwd cwd_;
  ScopedEnv env_;
};

TEST_F(ServicePropertiesTest, RefusesAnEmptyServiceName) {
  const auto props = getServiceProperties("");
  ASSERT_FALSE(props.has_value());
  EXPECT_EQ(props.error().Text(), "serviceName was not specified");
}

TEST_F(ServicePropertiesTest, NothingAnywhereIsNoError) {
  const auto props = getServiceProperties("zqx_service");
  // The result has two layers: the outer one fails on an error such as an empty service name, the
  // inner one is empty when no source had properties. Both must be checked before the map is used.
  ASSERT_TRUE(props.has_value());
  EXPECT_FALSE(props->has_value());
}

// Each location holds a different URL, so the value returned tells which file was read. The order
// is the caller's file, the variable, the working directory, then home; a named file that is
// missing passes the search on to the next.
TEST_F(ServicePropertiesTest, FindsTheCredentialsFileInOrder) {
  work_.Write("orvane-credentials.env", "ZQX_SERVICE_URL=from-cwd\n");
  home_.Write("orvane-credentials.env", "ZQX_SERVICE_URL=from-home\n");
  const std::string named = work_.Write("sub/named.env", "ZQX_SERVICE_URL=from-variable\n");
  const std::string chosen = work_.Write("sub/chosen.env", "ZQX_SERVICE_URL=from-caller\n");
  struct Case {
    const char* name;
    std::optional<std::string> variable;
    std::string url;
    std::string callerFile = {};
  };
  const std::vector<Case> cases = {
      {"variable naming an existing file", named, "from-variable"},
      {"variable with redundant path parts", work_.Path() + "//sub/./named.env", "from-variable"},
      {"variable naming a missing file", work_.Path() + "/missing.env", "from-cwd"},
      {"no variable", std::nullopt, "from-cwd"},
      {"the caller's file before the variable", named, "from-caller", chosen},
      {"a missing caller's file: the variable", named, "from-variable", work_.Path() + "/missing.env"},
      {"a missing caller's file: the working directory", std::nullopt, "from-cwd", "missing.env"},
  };
  for (const auto& c : cases) {
    // Scoped to one round so the variable does not leak into the next. The sixth case sets it to
    // an existing file, and the seventh expects "from-cwd", which a leftover value would turn into
    // "from-variable".
    ScopedEnv local;
    if (c.variable) local.Set("ORVANE_CREDENTIALS_FILE", *c.variable);
    const auto props = getServiceProperties("zqx_service", c.callerFile);
    ASSERT_TRUE(props.has_value() && props->has_value()) << c.name;
    EXPECT_EQ((**props).at("URL"), c.url) << c.name;
  }
  // Home is reached once the working directory has no file; until here the file there hid it.
  std::filesystem::remove(work_.Path() + "/orvane-credentials.env");
  const auto props = getServiceProperties("zqx_service");
  ASSERT_TRUE(props.has_value() && props->has_value());
  EXPECT_EQ((**props).at("URL"), "from-home");
}

TEST_F(ServicePropertiesTest, AFileWrittenWithAByteOrderMarkKeepsItsFirstEntry) {
  work_.Write("orvane-credentials.env",
              "\xEF\xBB\xBF"
              "ZQX_SERVICE_URL=https://first\nZQX_SERVICE_APIKEY=k\n");
  // If the mark stayed, the first name would start with its three bytes and miss the prefix:
  // APIKEY would still be found, but URL would be lost.
  const auto props = getServiceProperties("zqx_service");
  ASSERT_TRUE(props.has_value() && props->has_value());
  EXPECT_EQ((**props).at("URL"), "https://first");
}

#ifndef _WIN32  // Windows has its own rule, tested with the OS layer
TEST(UserHome, WithoutHomeTheAccountsHomeDirectoryIsUsed) {
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  ScopedEnv env;
  env.Unset("HOME");
  EXPECT_EQ(UserHomeDir(), std::string(account->pw_dir));
  // A set HOME is returned as it stands, without the directory having to exist.
  env.Set("HOME", "/somewhere/else");
  EXPECT_EQ(UserHomeDir(), "/somewhere/else");
}
#endif

TEST_F(ServicePropertiesTest, FileAndEnvironmentAreNeverMixed) {
  env_.Set("ZQX_SERVICE_URL", "env-url").Set("ZQX_SERVICE_APIKEY", "env-key");
  // The file is found but has no entry for this service, so the lookup goes on to the environment
  // and takes both values from there.
  work_.Write("orvane-credentials.env", "OTHER_SERVICE_URL=x\n");
  auto props = getServiceProperties("zqx_service");
  ASSERT_TRUE(props.has_value() && props->has_value());
  EXPECT_EQ(**props, (ServiceProperties{{"URL", "env-url"}, {"APIKEY", "env-key"}}));

  // One matching entry makes the file the whole answer: APIKEY is still set in the environment but
  // must not be added. The second call also has to read the file anew.
  work_.Write("orvane-credentials.env", "ZQX_SERVICE_URL=file-url\n");
  props = getServiceProperties("zqx_service");
  ASSERT_TRUE(props.has_value() && props->has_value());
  EXPECT_EQ(**props, (ServiceProperties{{"URL", "file-url"}}));
}

TEST_F(ServicePropertiesTest, AnUnreadableFileYieldsNothingAndTheEnvironmentIsNext) {
  // A directory exists but cannot be read as a file.
  std::filesystem::create_directory(work_.Path() + "/orvane-credentials.env");
  // A decoy: the search ends at the first name that exists, so the unreadable entry in the working
  // directory leads to the environment and not to this file.
  home_.Write("orvane-credentials.env", "ZQX_SERVICE_URL=from-home\n");
  env_.Set("ZQX_SERVICE_URL", "env-url");
  const auto props = getServiceProperties("zqx_service");
  ASSERT_TRUE(props.has_value() && props->has_value());
  EXPECT_EQ((**props).at("URL"), "env-url");
}

TEST_F(ServicePropertiesTest, AFileThatIsNoRegularFileOrHasAnOverlongLineIsNamedWithTheReason) {
  // The name the search gives, joined with "/" on every system.
  const std::string path = work_.Path() + "/orvane-credentials.env";
  struct Case {
    const char* name;
    // Run inside the loop, after the path is cleared, since the cases all use the same path and
    // would otherwise overwrite one another.
    std::function<void()> make;
    std::optional<std::string> url;  // what the file still gives
    // Empty when there is nothing to report. The good file comes last, after cases that do report,
    // so it also shows that an earlier problem does not linger.
    std::string problem;
  };
  const std::vector<Case> cases = {
#ifndef _WIN32
      {"a FIFO, which must not block", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, std::nullopt,
       "read " + path + ": not a regular file"},
      {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", path); }, std::nullopt,
       "read " + path + ": not a regular file"},
#endif
      {"larger than the file limit",
       [&] { work_.Write("orvane-credentials.env", std::string(kCredentialFileLimit + 1, '#')); }, std::nullopt,
       "read " + path + ": the file is larger than " + std::to_string(kCredentialFileLimit) + " bytes"},
      {"an over-long line before the entries",
       [&] {
         work_.Write("orvane-credentials.env",
                     "# x\n" + std::string(kCredentialLineLimit, 'x') + "\nZQX_SERVICE_URL=u\n");
       },
       std::nullopt,
       path + ": line 2 is longer than the 65536 bytes a credentials line may have; it and the "
              "lines after it "
              "were not read"},
      {"an over-long line after the entries",
       [&] { work_.Write("orvane-credentials.env", "ZQX_SERVICE_URL=u\n" + std::string(kCredentialLineLimit, 'x')); },
       "u",
       path + ": line 2 is longer than the 65536 bytes a credentials line may have; it and the "
              "lines after it "
              "were not read"},
      {"a good file", [&] { work_.Write("orvane-credentials.env", "ZQX_SERVICE_URL=u\n"); }, "u", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes a symbolic link itself, not the device it points to, and is no error when nothing is
    // there, as in the first round.
    std::filesystem::remove(path);
    c.make();
    const auto props = getServiceProperties("zqx_service");
    ASSERT_TRUE(props.has_value());
    ASSERT_EQ(props->has_value(), c.url.has_value());
    if (c.url) {
      EXPECT_EQ((**props).at("URL"), *c.url);
    }
    EXPECT_EQ(CredentialFileProblem(), c.problem);
  }
}

TEST_F(ServicePropertiesTest, ReadsServiceBindings) {
  struct Case {
    const char* name;
    std::string vcap;
    std::optional<ServiceProperties> props;
  };
  // Keys are upper-cased and AUTH_TYPE is derived: "basic" for a user name without an API key,
  // otherwise "iam", even when only a URL is given. Empty values do not count, so credentials
  // holding just an empty url give no properties at all, not a lone AUTH_TYPE.
  const std::vector<Case> cases = {
      {"entry named like the service wins over a label",
       R"({"zqx_service":[{"name":"other","credentials":{"url":"by-label"}}],
           "kind":[{"name":"zqx_service","credentials":{"url":"by-name","apikey":"k"}}]})",
       ServiceProperties{{"URL", "by-name"}, {"APIKEY", "k"}, {"AUTH_TYPE", "iam"}}},
      {"first entry under the label", R"({"zqx_service":[{"name":"a","credentials":{"username":"u"}},{"name":"b"}]})",
       ServiceProperties{{"USERNAME", "u"}, {"AUTH_TYPE", "basic"}}},
      {"api key and user name", R"({"x":[{"name":"zqx_service","credentials":{"apikey":"k","username":"u"}}]})",
       ServiceProperties{{"APIKEY", "k"}, {"USERNAME", "u"}, {"AUTH_TYPE", "iam"}}},
      {"only a URL", R"({"x":[{"name":"zqx_service","credentials":{"url":"u"}}]})",
       ServiceProperties{{"URL", "u"}, {"AUTH_TYPE", "iam"}}},
      {"empty values only", R"({"x":[{"name":"zqx_service","credentials":{"url":""}}]})", std::nullopt},
      {"empty label list", R"({"zqx_service":[]})", std::nullopt},
      {"not JSON", "{", std::nullopt},
      {"wrong layout", R"({"x":[{"name":5}]})", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv local;
    local.Set("VCAP_SERVICES", c.vcap);
    const auto props = getServiceProperties("zqx_service");
    // Malformed JSON or an unexpected layout counts as nothing found, not as an error, so the
    // outer result must hold in every case.
    ASSERT_TRUE(props.has_value()) << c.name;
    EXPECT_EQ(*props, c.props) << c.name;
  }
}

}  // namespace
}  // namespace vexa::core
