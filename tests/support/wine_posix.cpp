/*
 * Runs programs under wine for tests, with variables picked from the test's environment plus fixed
 * debug and locale settings. RunWineVexa leaves the exit status to its caller, while
 * ImportWineRegistry writes a temporary file, waits for regedit and throws on failure.
 */
#include <cstdlib>
#include <stdexcept>

#include "support/temp_dir.h"
#include "support/wine.h"

namespace vexa::testing {
namespace {

// What wine needs from the test's own environment.
std::map<std::string, std::string> wineEnvironment() {
  std::map<std::string, std::string> env;
  for (const char* name : {"PATH", "HOME", "WINEPREFIX", "WINEDLLOVERRIDES"}) {
    // An unset variable stays absent instead of becoming an empty string, which a program could
    // read differently.
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  env["WINEDEBUG"] = "-all";
  env["LC_ALL"] = "C.UTF-8";
  return env;
}

}  // namespace

std::string WineVexa() {
  const char* exe = std::getenv("VEXA_WINE_VEXA");
  return exe != nullptr ? exe : "";
}

std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

ProcessResult RunWineVexa(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                          const std::string& cwd) {
  ProcessOptions options;
  options.args = {WineVexa()};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = wineEnvironment();
  // The caller's values go in last, so a test can override even PATH or WINEDEBUG.
  for (const auto& [name, value] : env) options.env[name] = value;
  options.cwd = cwd;
  options.timeout = std::chrono::seconds(120);
  return RunProcess("/usr/bin/wine", options);
}

void ImportWineRegistry(const std::string& regText) {
  // The folder must live until RunProcess returns, because regedit reads the file from it.
  TempDir dir;
  const std::string file = dir.Write("settings.reg", regText);
  ProcessOptions options;
  options.args = {"regedit", "/S", WindowsPath(file)};
  options.env = wineEnvironment();
  options.timeout = std::chrono::seconds(120);
  const ProcessResult result = RunProcess("/usr/bin/wine", options);
  if (result.status != 0) throw std::runtime_error("wine regedit failed: " + result.err);
}

}  // namespace vexa::testing
