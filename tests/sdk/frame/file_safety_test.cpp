// Configuration files written by several writers at once, never larger than their readers
// accept, without the leftovers of writers that died, and read only when they are regular files
// of a bounded size, on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "frame_fixtures.h"
#include "platform/os/files.h"
#include "sdk/cirrane/models/persistor.h"
#include "sdk/cirrane/models/repository.h"
#include "sdk/common/file_helpers/file_helpers.h"
#include "sdk/plugin/plugin_config.h"
#include "support/temp_dir.h"

namespace vexa::sdk {
namespace {

using nlohmann::json;
using vexa::testing::ReadFileText;
using vexa::testing::TempDir;
using vexa::testing::Under;

std::unique_ptr<plugin::PluginConfig> configOver(const std::string& file) {
  return plugin::NewPluginConfig(cirrane::models::NewDiskPersistor(file), [](const Error&) {});
}

// The host records over <dir>/config.json and <dir>/.cf/config.json; what they report goes to
// `errors`.
std::unique_ptr<cirrane::models::ReadWriter> hostOver(const std::string& dir, std::vector<std::string>& errors) {
  return cirrane::models::NewCoreConfigFromPersistor(cirrane::models::NewDiskPersistor(Under(dir, ".cf/config.json")),
                                                     cirrane::models::NewDiskPersistor(Under(dir, "config.json")),
                                                     [&errors](const Error& e) { errors.push_back(e.Text()); });
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The file's JSON object, or null when it is missing, cut short or not JSON.
json readObject(const std::string& path) {
  auto text = platform::os::ReadFile(path);
  if (!text) return json();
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
    if (readObject(file).is_null()) ++halfWritten;
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(halfWritten, 0);
  EXPECT_EQ(std::count(failed.begin(), failed.end(), 1), 0);
  const json saved = readObject(file);
  for (int i = 0; i < kWriters; ++i) EXPECT_EQ(saved.value("key-" + std::to_string(i), -1), i) << saved.dump();
  // Only the file and its lock remain: no temporary file is left behind.
  EXPECT_EQ(namesIn(Under(dir.Path(), "plugins/vexa")), (std::vector<std::string>{"config.json", "config.json.lock"}));
  if (!vexa::testing::KeepsAccessLists()) GTEST_SKIP() << "this file system does not keep access lists";
  EXPECT_EQ(vexa::testing::PermissionBits(file), 0600u);
}

// A file larger than the readers accept would stop every later run, so no writer makes one: the
// change is refused before anything is written, and the file stays as it was.
TEST(ConfigurationWrites, AChangeThatWouldMakeTheFileTooLargeToReadIsRefused) {
  const std::string huge(common::file_helpers::kMaxConfigFileBytes, 'x');
  const std::string before = R"({"Locale": "de_DE", "kept": true})";
  struct Case {
    const char* name;
    const char* file;  // below the folder
    // Makes the change through the frame's own writer; the error it returned or reported.
    std::function<std::vector<std::string>(const std::string& dir)> write;
    std::string shownAs;  // what the writer puts before the file's error
  } cases[] = {
      {"plugin configuration", "plugins/vexa/config.json",
       [&huge](const std::string& dir) -> std::vector<std::string> {
         auto saved = configOver(Under(dir, "plugins/vexa/config.json"))->Set("big", huge);
         if (saved) return {};
         return {saved.error().Text()};
       },
       "Unable to save plugin config: "},
      {"host record, typed write", "config.json",
       [&huge](const std::string& dir) {
         std::vector<std::string> errors;
         hostOver(dir, errors)->SetAPIEndpoint(huge);
         return errors;
       },
       ""},
      {"host record, raw write", "config.json",
       [&huge](const std::string& dir) {
         std::vector<std::string> errors;
         hostOver(dir, errors)->SetIAMToken(huge);
         return errors;
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = Under(dir.Path(), c.file);
    dir.Write(c.file, before);
    const auto errors = c.write(dir.Path());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.shownAs + "write " + path + ": the file would be larger than 16777216 bytes");
    // Compared as a whole, so that a failure does not print megabytes.
    EXPECT_TRUE(ReadFileText(path) == before) << "the file stays byte for byte";
    EXPECT_EQ(namesIn(platform::os::ParentDir(path)), (std::vector<std::string>{"config.json", "config.json.lock"}))
        << "no temporary file was made";
  }
}

TEST(ConfigurationWrites, AFileOfExactlyTheReadersLimitIsWrittenAndReadBack) {
  // The plugin configuration {"big": <text>} is written as {\n  "big": "<text>"\n}.
  const std::size_t framing = std::string_view("{\n  \"big\": \"\"\n}").size();
  const std::size_t limit = common::file_helpers::kMaxConfigFileBytes;
  struct Case {
    std::size_t fileBytes;
    bool written;
  } cases[] = {{limit, true}, {limit + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileBytes);
    TempDir dir;
    const std::string file = Under(dir.Path(), "config.json");
    const std::string text(c.fileBytes - framing, 'y');
    EXPECT_EQ(configOver(file)->Set("big", text).has_value(), c.written);
    // Compared as a whole, so that a failure does not print megabytes.
    if (!c.written) {
      EXPECT_TRUE(ReadFileText(file) == "{}") << "the file stays as the first read created it";
      continue;
    }
    EXPECT_EQ(std::filesystem::file_size(file), c.fileBytes);
    EXPECT_TRUE(configOver(file)->GetString("big").value == text) << "the next run reads what was written";
  }
}

// A writer that died between making its temporary file and renaming it left the file behind; the
// next write of the same file removes it. Only names made by the writer for this very file count.
TEST(ConfigurationWrites, TheNextWriteRemovesTemporaryFilesThatDeadWritersLeft) {
#ifdef _WIN32
  constexpr bool kNamesIgnoreCase = true;
#else
  constexpr bool kNamesIgnoreCase = false;
#endif
  struct Case {
    const char* name;
    bool removed;
  } cases[] = {
      {"config.json.tmp-1-2-3", true},
      {"config.json.tmp-40213-1734357600123456789-17", true},
      {"CONFIG.JSON.tmp-5-6-7", kNamesIgnoreCase},  // the same file's name only where case is ignored
      {"config.json.tmp-abc", false},
      {"config.json.tmp-1-2", false},
      {"config.json.tmp-1-2-3-4", false},
      {"config.json.tmp-1--3", false},
      {"config.json.tmp-1-2-3x", false},
      {"config.json.tmp-1-2-3.bak", false},
      {"config.json.tmp-", false},
      {"config.json.tmp", false},
      {"config.json.bak", false},
      {"other.json.tmp-1-2-3", false},
      {"xconfig.json.tmp-1-2-3", false},
      {"config.tmp-1-2-3", false},
      {".tmp-1-2-3", false},
  };
  TempDir dir;
  const std::string folder = Under(dir.Path(), "plugins/vexa");
  const std::string file = dir.Write("plugins/vexa/config.json", R"({"kept": 1})");
  for (const auto& c : cases) dir.Write(std::string("plugins/vexa/") + c.name, "left behind");
  // A folder of such a name was not made by a writer.
  dir.Write("plugins/vexa/config.json.tmp-8-9-10/inside", "kept");

  ASSERT_TRUE(configOver(file)->Set("added", 2));

  for (const auto& c : cases) {
    EXPECT_EQ(std::filesystem::exists(Under(folder, c.name)), !c.removed) << c.name;
  }
  EXPECT_EQ(ReadFileText(Under(folder, "config.json.tmp-8-9-10/inside")), "kept");
  const json saved = readObject(file);
  EXPECT_EQ(saved.value("kept", 0), 1);
  EXPECT_EQ(saved.value("added", 0), 2);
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
