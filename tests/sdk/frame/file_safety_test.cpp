// Configuration files written by several writers at once and read only when they are regular
// files of a bounded size, on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "frame_fixtures.h"
#include "platform/os/files.h"
#include "sdk/cirrane/models/persistor.h"
#include "sdk/plugin/plugin_config.h"
#include "support/temp_dir.h"

namespace vexa::sdk {
namespace {

using nlohmann::json;
using vexa::testing::TempDir;
using vexa::testing::Under;

std::unique_ptr<plugin::PluginConfig> configOver(const std::string& file) {
  return plugin::NewPluginConfig(cirrane::models::NewDiskPersistor(file), [](const Error&) {});
}

// The file's JSON object, or null when it is missing, cut short or not JSON.
json readObject(const std::string& path) {
  auto text = platform::os::ReadFile(path);
  if (!text)
    return json();
  auto parsed = json::parse(*text, nullptr, false);
  return parsed.is_object() ? parsed : json();
}

TEST(ConfigurationWrites, WritersInThreadsOfDifferentKeysKeepEveryKey) {
  constexpr int kWriters = 20;
  TempDir dir;
  const std::string file = Under(dir.Path(), "plugins/vexa/config.json");
  ASSERT_FALSE(configOver(file)->Exists("k"));  // creates the file
  std::vector<int> failed(kWriters, 0);
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&file, &failed, i] {
      // Each writer has its own configuration object, as separate runs of the plugin do.
      auto config = configOver(file);
      config->Get("warm-up");
      failed[i] = config->Set("key-" + std::to_string(i), i) ? 0 : 1;
    });
  }
  int halfWritten = 0;
  for (int read = 0; read < 200; ++read) {
    if (readObject(file).is_null())
      ++halfWritten;
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(halfWritten, 0);
  EXPECT_EQ(std::count(failed.begin(), failed.end(), 1), 0);
  const json saved = readObject(file);
  for (int i = 0; i < kWriters; ++i)
    EXPECT_EQ(saved.value("key-" + std::to_string(i), -1), i) << saved.dump();
  // Only the file and its lock remain: no temporary file is left behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Under(dir.Path(), "plugins/vexa")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"config.json", "config.json.lock"}));
  if (!vexa::testing::KeepsAccessLists())
    GTEST_SKIP() << "this file system does not keep access lists";
  EXPECT_EQ(vexa::testing::PermissionBits(file), 0600u);
}

TEST(ConfigurationReads, DevicesFoldersAndLargeFilesAreRefusedAtOnce) {
  TempDir dir;
  const std::string regular = dir.Write("regular.json", "{}");
  const std::string big = dir.Write("big.json", std::string(2000, ' ') + "{}");
#ifdef _WIN32
  const std::string device = "NUL";
#else
  const std::string device = "/dev/null";
#endif
  struct Case {
    std::string path;
    std::optional<std::string> contents;  // nullopt: refused
    std::string message;                  // the refusal's text, when it is the program's own
    platform::os::FileErrorKind kind = platform::os::FileErrorKind::Other;
  } cases[] = {
      {regular, "{}", ""},
      {device, std::nullopt, "read " + device + ": not a regular file"},
      {big, std::nullopt, "read " + big + ": the file is larger than 1024 bytes"},
      {dir.Path(), std::nullopt, ""},
      {Under(dir.Path(), "missing"), std::nullopt, "", platform::os::FileErrorKind::NotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto read = platform::os::ReadRegularFile(c.path, 1024);
    if (c.contents) {
      ASSERT_TRUE(read.has_value()) << read.error().message;
      EXPECT_EQ(*read, *c.contents);
      continue;
    }
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, c.kind) << read.error().message;
    if (!c.message.empty())
      EXPECT_EQ(read.error().message, c.message);
    else
      EXPECT_NE(read.error().message.find(c.path), std::string::npos) << read.error().message;
  }
}

}  // namespace
}  // namespace vexa::sdk
