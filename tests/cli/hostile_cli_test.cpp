// Hostile answers and odd local files, seen from the command line: the run ends at once with a
// clear cause, nothing unbounded reaches the terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "cli/service_fixture.h"

namespace vexa::testing {
namespace {

// Drives the plugin against a fake server that gives oversized, non-JSON or control-character
// answers, and against local files that are no ordinary files or hold an overlong line. A test
// first sets up the answer or the file, then runs one command and checks status, standard output
// and standard error. Where a read could block or never end, timedOut is checked too, so that a
// hang is told apart from a plain failure.
class HostileAnswers : public WireCli {};

TEST_F(HostileAnswers, AnAnswerPastTheConfiguredLimitStopsWithAMessageNamingIt) {
  ExpectToken();
  // The JSON around the 5000 letters adds 8 bytes, 6 before and 2 after, which gives the 5008 in
  // the message.
  server.On("GET", "/api/v1/annotators", Reply::Json(200, R"({"a":")" + std::string(5000, 'x') + R"("})"));
  auto r = Vexa({"zantic", "annotators", "--output", "json"}, {{"ZANTIC_ZQX_MAX_ANSWER_BYTES", "4096"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The length is announced, so the answer is refused before its body is read.
  EXPECT_NE(r.err.find("the answer announces 5008 bytes, more than the limit of 4096 bytes (set with "
                       "ZANTIC_ZQX_MAX_ANSWER_BYTES)"),
            std::string::npos)
      << r.err;
}

TEST_F(HostileAnswers, AHugeBodyThatIsNotJsonIsCutOnStandardErrorWithItsSize) {
  ExpectToken();
  // 200 * 1024 + 4 is the 204804 of the cut notice. TAIL sits at the very end, so finding it would
  // mean the body was not cut.
  const std::string body = std::string(200 * 1024, 'b') + "TAIL";
  server.On("GET", "/api/v1/status/health_check", Reply::With(502, "text/html", body));
  auto r = Vexa({"zantic", "status", "--output", "json"});
  EXPECT_EQ(r.status, 1);
  // The shown part takes 64 KiB; the other 6 KiB leave room for the banner and the cut notice.
  EXPECT_LT(r.err.size(), 70u * 1024);
  EXPECT_EQ(r.err.find("TAIL"), std::string::npos);
  EXPECT_NE(r.err.find(std::string(64 * 1024, 'b') + "\n... (cut: 204804 bytes in all, the first 65536 shown)"),
            std::string::npos);
}

TEST_F(HostileAnswers, PipesGetTheExactBytesOfServiceText) {
  // Only a console gets control characters escaped; a pipe or a file gets what was sent.
  ExpectToken();
  // ESC ]0; up to BEL is the sequence that sets a terminal's title. The space after \x07 also ends
  // the hex escape, which would otherwise take in the "e" of "end".
  server.On("GET", "/api/v1/status/health_check", Reply::With(500, "text/plain", "bad\x1b]0;title\x07 end"));
  auto r = Vexa({"zantic", "status", "--output", "json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad\x1b]0;title\x07 end"), std::string::npos) << r.err;
}

class OddFiles : public CliFixture {};

TEST_F(OddFiles, AFifoOrDeviceNamedByAnAtValueFailsAtOnce) {
  FakeServer server;
  iamBase_ = server.URL();
  WriteCredentials(server.URL() + "/api");
  ASSERT_EQ(::mkfifo((cwd.Path() + "/fifo").c_str(), 0600), 0);
  // Opening a FIFO that has no writer blocks, and /dev/zero never reaches its end, so the file
  // type has to be checked before any reading.
  for (const std::string& file : {cwd.Path() + "/fifo", std::string("/dev/zero")}) {
    SCOPED_TRACE(file);
    auto r = Vexa({"zantic", "analyze", "--unstructured", "@" + file, "--annotator-flows", "[]", "--output", "json"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "FAILED\nError reading file '" + file + "':\nread " + file + ": not a regular file\n\n");
  }
}

TEST_F(OddFiles, AnOverlongCredentialsLineIsNamedInsteadOfAskingForTheFile) {
  cwd.Write("orvane-credentials.env", std::string(1000000, 'x') + "\nZQX_SERVICE_URL=http://127.0.0.1:9\n");
  auto r = Vexa({"zantic", "annotators"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.err.starts_with("FAILED\nCould not configure the plugin.\n"
                        "Credentials for the Zantic Service must be provided.\n" +
                        cwd.Path() +
                        "/orvane-credentials.env: line 1 is longer than the 65536 bytes a "
                        "credentials line may have; it and the lines after it were not read\n"))
      << r.err.substr(0, 400);
  // The file exists, so the hint to create one would mislead.
  EXPECT_EQ(r.err.find("Create a file at"), std::string::npos);
}

TEST_F(OddFiles, AFifoAsCredentialsFileOrHostConfigurationFailsAtOnce) {
  ASSERT_EQ(::mkfifo((cwd.Path() + "/orvane-credentials.env").c_str(), 0600), 0);
  auto credentials = Vexa({"zantic", "annotators"});
  EXPECT_FALSE(credentials.timedOut);
  EXPECT_EQ(credentials.status, 1);
  EXPECT_NE(credentials.err.find("read " + cwd.Path() + "/orvane-credentials.env: not a regular file\n"),
            std::string::npos)
      << credentials.err;

  // With the first FIFO gone, only the host configuration can cause the second failure.
  std::filesystem::remove(cwd.Path() + "/orvane-credentials.env");
  std::filesystem::create_directories(home.Path() + "/config");
  // mkfifo fails when the name is taken, so a config.json left by the earlier run has to go first.
  std::filesystem::remove(home.Path() + "/config/config.json");  // written by the first run
  ASSERT_EQ(::mkfifo((home.Path() + "/config/config.json").c_str(), 0600), 0);
  auto host = Vexa({"zantic", "annotators"});
  EXPECT_FALSE(host.timedOut);
  // A bad host configuration ends with 2, while the bad credentials file above ended with 1.
  EXPECT_EQ(host.status, 2);
  EXPECT_NE(host.err.find("not a regular file"), std::string::npos) << host.err;
}

}  // namespace
}  // namespace vexa::testing
