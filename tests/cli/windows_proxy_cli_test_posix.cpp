// The proxy of the Windows Internet settings, as the Windows build under wine reads it from the
// registry of its prefix: the connection record that WinHTTP reads, the named values beside it,
// the bypass list with "<local>" and "<-loopback>", the variables that win over both, and an
// automatic configuration that is not followed. Runs only where the run names the Windows build
// (scripts/test-windows); elsewhere it skips.
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/recording_proxy.h"
#include "support/temp_dir.h"
#include "support/wine.h"
#include "tools/standin/standin.h"

namespace vexa::testing {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kApiKey[] = "proxy-table-key";
constexpr char kSettingsKey[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The connection record as the Internet settings keep it: a header, the flags (1 direct, 2 a
// proxy, 4 a configuration script, 8 detection), then the proxy, the bypass list and the
// script's address, each as a length and ANSI text.
std::string connectionRecord(std::uint32_t flags, const std::string& proxy, const std::string& bypass,
                             const std::string& script) {
  std::vector<unsigned char> bytes;
  const auto word = [&bytes](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  const auto text = [&](const std::string& value) {
    word(static_cast<std::uint32_t>(value.size()));
    bytes.insert(bytes.end(), value.begin(), value.end());
  };
  word(0x46);
  word(0);
  word(flags);
  text(proxy);
  text(bypass);
  text(script);
  bytes.resize(bytes.size() + 32, 0);
  std::string hex;
  for (const unsigned char b : bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    if (!hex.empty()) hex += ',';
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

struct Settings {
  std::string record{};  // the connection record as hex, or "" for none
  bool namedValues = false;
  std::string proxyServer{};    // with namedValues
  std::string proxyOverride{};  // with namedValues
};

// Replaces the proxy settings of the prefix's user.
void apply(const Settings& settings) {
  std::string reg = "Windows Registry Editor Version 5.00\n\n[" + std::string(kSettingsKey) + "]\n";
  if (settings.namedValues) {
    reg += "\"ProxyEnable\"=dword:00000001\n\"ProxyServer\"=\"" + settings.proxyServer + "\"\n\"ProxyOverride\"=\"" +
           settings.proxyOverride + "\"\n";
  } else {
    reg += "\"ProxyEnable\"=-\n\"ProxyServer\"=-\n\"ProxyOverride\"=-\n";
  }
  reg += "\"AutoConfigURL\"=-\n\n[" + std::string(kSettingsKey) + "\\Connections]\n";
  reg += settings.record.empty() ? "\"DefaultConnectionSettings\"=-\n"
                                 : "\"DefaultConnectionSettings\"=hex:" + settings.record + "\n";
  ImportWineRegistry(reg);
}

class WindowsProxySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    if (WineVexa().empty()) GTEST_SKIP() << "runs the Windows build, which this run does not name (VEXA_WINE_VEXA)";
    ASSERT_GT(standin.Start(), 0);
  }
  void TearDown() override {
    if (!WineVexa().empty()) apply({});
  }

  // `zantic annotators` with the token endpoint and the service on the stand-in, reached as
  // `host`.
  ProcessResult Run(const std::string& serviceHost, std::map<std::string, std::string> env = {}) {
    TempDir cwd;
    const std::string port = std::to_string(standinPort());
    cwd.Write("orvane-credentials.env", "ZQX_SERVICE_URL=http://" + serviceHost + ":" + port +
                                            "/services/zantic/api\nZQX_SERVICE_APIKEY=" + kApiKey +
                                            "\nZQX_SERVICE_VERSION=2023-06-01\n");
    env["IAM_ENDPOINT"] = "http://127.0.0.1:" + port;
    env["CUMULO_TRACE"] = "true";
    env["CUMULO_CONFIG_HOME"] = WindowsPath(cwd.Path() + "/config");
    return RunWineVexa({"zantic", "annotators", "--output", "json"}, env, cwd.Path());
  }

  int standinPort() const { return std::stoi(standin.IAMBase().substr(standin.IAMBase().rfind(':') + 1)); }
  std::string proxyAddress(const RecordingProxy& proxy) const { return proxy.URL().substr(7); }  // "127.0.0.1:n"

  tools::StandinService standin{tools::StandinOptions{.apiKey = kApiKey}};
};

TEST_F(WindowsProxySettings, TheConnectionRecordsProxyCarriesBothRequests) {
  RecordingProxy proxy;
  apply({.record = connectionRecord(2, "http=" + proxyAddress(proxy), "<-loopback>", "")});
  const ProcessResult r = Run("127.0.0.1");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto seen = proxy.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_THAT(seen[0].target, HasSubstr("/identity/token"));
  EXPECT_THAT(seen[1].target, HasSubstr("/v1/annotators"));
  EXPECT_THAT(r.err, HasSubstr("via proxy " + proxy.URL() + " (from the Windows Internet settings)"));
}

TEST_F(WindowsProxySettings, TheNamedValuesServeWhenTheRecordHasNoProxy) {
  RecordingProxy proxy;
  apply({.namedValues = true, .proxyServer = proxyAddress(proxy), .proxyOverride = "<-loopback>"});
  const ProcessResult r = Run("127.0.0.1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(proxy.Requests().size(), 2u);
}

TEST_F(WindowsProxySettings, TheBypassListSendsItsHostsDirectly) {
  const struct {
    const char* name;
    std::string bypass;
    std::string serviceHost;
    std::size_t throughProxy;  // of the two requests
  } cases[] = {
      {"an address pattern", "<-loopback>;127.0.0.*", "127.0.0.1", 0},
      {"<local>: the service named without a dot", "<-loopback>;<local>", "localhost", 1},
      {"loopback goes directly unless the list says otherwise", "", "127.0.0.1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingProxy proxy;
    apply({.record = connectionRecord(2, proxyAddress(proxy), c.bypass, "")});
    const ProcessResult r = Run(c.serviceHost);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(proxy.Requests().size(), c.throughProxy);
  }
}

TEST_F(WindowsProxySettings, TheVariablesWin) {
  RecordingProxy fromSettings, fromVariable;
  apply({.record = connectionRecord(2, proxyAddress(fromSettings), "<-loopback>", "")});
  const ProcessResult r = Run("127.0.0.1", {{"HTTP_PROXY", fromVariable.URL()}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fromVariable.Requests().size(), 2u);
  EXPECT_TRUE(fromSettings.Requests().empty());
  // Windows compares the names of variables without regard to case.
  EXPECT_THAT(r.err, ContainsRegex("\\(from (HTTP_PROXY|http_proxy)\\)"));
}

TEST_F(WindowsProxySettings, AnAutomaticConfigurationIsNotFollowedAndTheTraceSaysSoOnce) {
  const struct {
    const char* name;
    std::uint32_t flags;
    std::string script;
    const char* named;
  } cases[] = {
      {"a configuration script", 1 | 4, "http://wpad.invalid/proxy.pac", "the script http://wpad.invalid/proxy.pac"},
      {"detection on the network", 1 | 8, "", "detected on the network"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    apply({.record = connectionRecord(c.flags, "", "", c.script)});
    const ProcessResult r = Run("127.0.0.1");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string note = "automatic proxy configuration (" + std::string(c.named) + "), which is not followed";
    EXPECT_THAT(r.err, HasSubstr(note));
    EXPECT_EQ(r.err.find(note), r.err.rfind(note)) << "said more than once";
    EXPECT_THAT(r.err, Not(HasSubstr("via proxy")));
  }
}

}  // namespace
}  // namespace vexa::testing
