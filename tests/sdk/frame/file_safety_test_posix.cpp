// Configuration files under bad luck on POSIX systems: writers killed at any point (and the
// temporary files they leave), writers in several processes at once, and FIFOs, devices and
// links that name no regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "frame_fixtures.h"
#include "platform/os/files.h"
#include "sdk/cirrane/models/persistor.h"
#include "sdk/cirrane/models/repository.h"
#include "sdk/plugin/plugin_config.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vexa::sdk {
namespace {

using nlohmann::json;
using vexa::testing::ChildProcess;
using vexa::testing::TempDir;

std::unique_ptr<plugin::PluginConfig> configOver(const std::string& file) {
  return plugin::NewPluginConfig(cirrane::models::NewDiskPersistor(file), [](const Error&) {});
}

std::unique_ptr<cirrane::models::ReadWriter> hostOver(const std::string& dir) {
  return cirrane::models::NewCoreConfigFromPersistor(cirrane::models::NewDiskPersistor(dir + "/.cf/config.json"),
                                                     cirrane::models::NewDiskPersistor(dir + "/config.json"),
                                                     [](const Error&) {});
}

// The file's JSON object, or null when it is missing, cut short or not JSON.
json readObject(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return json();
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = json::parse(text.str(), nullptr, false);
  return parsed.is_object() ? parsed : json();
}

// The names in the file's folder that look like a writer's temporary files.
std::vector<std::string> temporariesBeside(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) names.push_back(name);
  }
  return names;
}

TEST(ConfigurationWrites, ConcurrentWritersOfDifferentKeysKeepEveryKey) {
  constexpr int kWriters = 20;
  TempDir dir;
  const std::string file = dir.Path() + "/plugins/vexa/config.json";
  ASSERT_FALSE(configOver(file)->Exists("k"));  // creates the file
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.push_back(std::make_unique<ChildProcess>([file, i] {
      auto config = configOver(file);
      config->Get("warm-up");  // each writer loads first, as a command would, and saves later
      return config->Set("key-" + std::to_string(i), i) ? 0 : 1;
    }));
  }
  // Meanwhile a reader only ever finds a whole file.
  int halfWritten = 0;
  for (int read = 0; read < 200; ++read) {
    if (readObject(file).is_null()) ++halfWritten;
  }
  for (auto& writer : writers) EXPECT_EQ(writer->Wait(), 0);
  EXPECT_EQ(halfWritten, 0);
  const json saved = readObject(file);
  for (int i = 0; i < kWriters; ++i) EXPECT_EQ(saved.value("key-" + std::to_string(i), -1), i) << saved.dump();
  EXPECT_EQ(vexa::testing::PermissionBits(file), 0600u);
}

TEST(ConfigurationWrites, AWriterKilledAnywhereLeavesTheOldFileOrTheNewOne) {
  struct Case {
    const char* name;
    const char* file;  // below the folder
    std::function<void(const std::string& dir, int generation)> write;
    std::function<bool(const json&)> whole;  // the file as the writer leaves it after a write
  } cases[] = {
      {"plugin configuration", "plugins/vexa/config.json",
       [](const std::string& dir, int generation) {
         configOver(dir + "/plugins/vexa/config.json")
             ->Set("big", std::string(std::size_t{1} << 20, static_cast<char>('a' + generation % 26)));
       },
       [](const json& saved) { return saved.value("big", std::string()).size() == std::size_t{1} << 20; }},
      {"host record", "config.json",
       [](const std::string& dir, int generation) {
         hostOver(dir)->SetLocale(std::string(std::size_t{1} << 20, static_cast<char>('a' + generation % 26)));
       },
       [](const json& saved) { return saved.value("Locale", std::string()).size() == std::size_t{1} << 20; }},
      {"host record first created", "config.json",
       [](const std::string& dir, int) {
         std::filesystem::remove(dir + "/config.json");
         hostOver(dir)->Locale();  // the first read creates the file
       },
       [](const json& saved) { return saved.contains("Locale"); }},
  };
  const unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Path() + "/" + c.file;
    c.write(dir.Path(), 0);
    ASSERT_TRUE(c.whole(readObject(path)));
    for (int round = 0; round < 8; ++round) {
      ChildProcess writer([&c, &dir] {
        for (int generation = 1;; ++generation) c.write(dir.Path(), generation);
        return 0;
      });
      // Reads, each of which must find a whole file, stand for the time that passes before a
      // kill that lands at a random point of the writer's work.
      const int reads = std::uniform_int_distribution<int>(1, 40)(random);
      for (int read = 0; read < reads; ++read) {
        const json seen = readObject(path);
        if (std::filesystem::exists(path)) {
          ASSERT_TRUE(c.whole(seen)) << "round " << round << ", read " << read;
        }
      }
      writer.Kill();
      if (std::filesystem::exists(path)) {
        ASSERT_TRUE(c.whole(readObject(path))) << "round " << round;
      }
      // The next run reads the file and writes it again, and clears what the killed one left.
      c.write(dir.Path(), round);
      ASSERT_TRUE(c.whole(readObject(path)));
      EXPECT_EQ(temporariesBeside(path), std::vector<std::string>{}) << "round " << round;
    }
  }
}

TEST(ConfigurationWrites, ALinkedFileKeepsItsLinkAndTheTargetGetsTheContents) {
  TempDir dir;
  const std::string target = dir.Write("dotfiles/vexa.json", R"({"kept": 1})");
  std::filesystem::create_directories(dir.Path() + "/plugins/vexa");
  const std::string link = dir.Path() + "/plugins/vexa/config.json";
  std::filesystem::create_symlink(target, link);
  ASSERT_TRUE(configOver(link)->Set("added", 2));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  const json saved = readObject(target);
  EXPECT_EQ(saved.value("kept", 0), 1);
  EXPECT_EQ(saved.value("added", 0), 2);
}

// The temporary files of a linked file are made beside the file the link points to, and only
// there are the leftovers removed: a writer of the link's own folder would not hold the lock that
// the next write takes.
TEST(ConfigurationWrites, LeftoversOfALinkedFileAreRemovedBesideItsTarget) {
  TempDir dir;
  const std::string target = dir.Write("dotfiles/vexa.json", R"({"kept": 1})");
  const std::string besideTarget = dir.Write("dotfiles/vexa.json.tmp-1-2-3", "left behind");
  const std::string besideLink = dir.Write("plugins/vexa/config.json.tmp-1-2-3", "not this write's");
  const std::string link = dir.Path() + "/plugins/vexa/config.json";
  std::filesystem::create_symlink(target, link);
  ASSERT_TRUE(configOver(link)->Set("added", 2));
  EXPECT_FALSE(std::filesystem::exists(besideTarget));
  EXPECT_TRUE(std::filesystem::exists(besideLink));
  EXPECT_EQ(readObject(target).value("added", 0), 2);
}

TEST(ConfigurationReads, OnlyRegularFilesWithinTheLimitAreRead) {
  TempDir dir;
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string regular = dir.Write("regular.json", "{}");
  const std::string big = dir.Write("big.json", std::string(2000, ' ') + "{}");
  const std::string link = dir.Path() + "/zero-link";
  std::filesystem::create_symlink("/dev/zero", link);
  struct Case {
    std::string path;
    std::optional<std::string> contents;  // nullopt: refused with this message
    std::string message;
  } cases[] = {
      {regular, "{}", ""},
      {fifo, std::nullopt, "read " + fifo + ": not a regular file"},
      {"/dev/zero", std::nullopt, "read /dev/zero: not a regular file"},
      {link, std::nullopt, "read " + link + ": not a regular file"},
      {dir.Path(), std::nullopt, "read " + dir.Path() + ": Is a directory"},
      {big, std::nullopt, "read " + big + ": the file is larger than 1024 bytes"},
      {dir.Path() + "/missing", std::nullopt, "open " + dir.Path() + "/missing: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto read = platform::os::ReadRegularFile(c.path, 1024);  // a FIFO must not block here
    if (c.contents) {
      ASSERT_TRUE(read.has_value()) << read.error().message;
      EXPECT_EQ(*read, *c.contents);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().message, c.message);
    }
  }
}

TEST(ConfigurationReads, AFifoOrDeviceAsHostOrPluginConfigurationStopsAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir.Path() + "/config.json").c_str(), 0600), 0);
  std::filesystem::create_directories(dir.Path() + "/plugins/vexa");
  std::filesystem::create_symlink("/dev/zero", dir.Path() + "/plugins/vexa/config.json");

  std::vector<Error> hostErrors;
  auto host =
      cirrane::models::NewCoreConfigFromPersistor(cirrane::models::NewDiskPersistor(dir.Path() + "/.cf/config.json"),
                                                  cirrane::models::NewDiskPersistor(dir.Path() + "/config.json"),
                                                  [&hostErrors](const Error& e) { hostErrors.push_back(e); });
  EXPECT_EQ(host->Locale(), "");
  ASSERT_EQ(hostErrors.size(), 1u);
  EXPECT_EQ(hostErrors[0].Text(), "read " + dir.Path() + "/config.json: not a regular file");

  std::vector<Error> pluginErrors;
  auto config = plugin::NewPluginConfig(cirrane::models::NewDiskPersistor(dir.Path() + "/plugins/vexa/config.json"),
                                        [&pluginErrors](const Error& e) { pluginErrors.push_back(e); });
  EXPECT_FALSE(config->Exists("k"));
  ASSERT_EQ(pluginErrors.size(), 1u);
  EXPECT_EQ(pluginErrors[0].Text(), "read " + dir.Path() + "/plugins/vexa/config.json: not a regular file");
}

}  // namespace
}  // namespace vexa::sdk
