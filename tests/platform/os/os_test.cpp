// The OS layer: files, environment, paths and the console's colour translation, with names and
// values outside ASCII (on Windows these go through the UTF-16 API).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/console_attributes.h"
#include "platform/os/env.h"
#include "platform/os/environ.h"
#include "platform/os/files.h"
#include "platform/os/home_dir.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vexa::platform::os {
namespace {

using ::testing::Contains;

// Spelled as UTF-8 bytes, so the value does not depend on the character set the compiler assumes
// for the source. It mixes two-byte and three-byte characters.
const std::string kNonAscii = "dossier-\xc3\xa9t\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac";  // dossier-été-日本

TEST(Files, WriteReadAndCreateFoldersUnderNamesOutsideAscii) {
  testing::TempDir temp;
  // Two levels are missing below the temporary folder, so MakeDirs has to create the parent as
  // well as sub.
  const std::string dir = JoinPath(JoinPath(temp.Path(), kNonAscii), "sub");
  ASSERT_TRUE(MakeDirs(dir, 0700).has_value());
  EXPECT_TRUE(MakeDirs(dir, 0700).has_value()) << "an existing folder is fine";
  const std::string file = JoinPath(dir, kNonAscii + ".json");
  // The longer text goes first: if the second write did not truncate, its tail would follow the
  // three bytes of the new contents and the read below would show it.
  ASSERT_TRUE(WriteFile(file, "first, longer contents", 0600).has_value());
  ASSERT_TRUE(WriteFile(file, "{}\n", 0600).has_value()) << "rewriting truncates";
  EXPECT_TRUE(PathExists(file));
  const auto read = ReadFile(file);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, "{}\n");

  // Declared after temp, so the stream is closed before temp's destructor runs.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(OpenFile(file, "rb"), &std::fclose);
  ASSERT_NE(stream, nullptr);
  char buffer[8] = {};
  // The buffer has room for 8 bytes, so getting 3 shows that the file ends there.
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream.get()), 3u);

  // The standard library sees the same file through the converted path.
  EXPECT_TRUE(std::filesystem::is_regular_file(NativePath(file)));
  EXPECT_EQ(testing::ReadFileText(NativePath(file)), "{}\n");
}

TEST(Files, ListAndRemoveUnderNamesOutsideAscii) {
  testing::TempDir temp;
  const std::string dir = JoinPath(temp.Path(), kNonAscii);
  ASSERT_TRUE(MakeDirs(JoinPath(dir, "sub"), 0700).has_value());
  const std::string file = JoinPath(dir, kNonAscii + ".json");
  ASSERT_TRUE(WriteFile(file, "{}", 0600).has_value());

  auto names = ListDirectory(dir);
  ASSERT_TRUE(names.has_value()) << names.error().message;
  // The order of a directory listing depends on the system, so the names are sorted before they
  // are compared. They are bare names without the folder, and the entries . and .. are not among
  // them.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{kNonAscii + ".json", "sub"}));

  // RemoveFile must refuse a folder even when it is empty; the second listing confirms that sub is
  // still there.
  EXPECT_FALSE(RemoveFile(JoinPath(dir, "sub")).has_value()) << "a folder is not removed";
  const auto removed = RemoveFile(file);
  ASSERT_TRUE(removed.has_value()) << removed.error().message;
  EXPECT_FALSE(PathExists(file));
  names = ListDirectory(dir);
  ASSERT_TRUE(names.has_value()) << names.error().message;
  EXPECT_EQ(*names, std::vector<std::string>{"sub"});

  // Removing a file that is gone is an error of kind NotFound, not a success, so callers that do
  // not mind have to check the kind.
  const auto removedAgain = RemoveFile(file);
  ASSERT_FALSE(removedAgain.has_value());
  EXPECT_EQ(removedAgain.error().kind, FileErrorKind::NotFound);
  EXPECT_THAT(removedAgain.error().message, ::testing::StartsWith("remove " + file + ": "));
  const auto missingFolder = ListDirectory(JoinPath(temp.Path(), "missing"));
  ASSERT_FALSE(missingFolder.has_value());
  EXPECT_EQ(missingFolder.error().kind, FileErrorKind::NotFound);
}

TEST(Files, ErrorsKeepTheirKindAndNameThePath) {
  testing::TempDir temp;
  const std::string missing = JoinPath(temp.Path(), "missing.json");
  const auto read = ReadFile(missing);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, FileErrorKind::NotFound);
  EXPECT_THAT(read.error().message, ::testing::StartsWith("open " + missing + ": "));
  EXPECT_FALSE(PathExists(missing));

  const std::string file = JoinPath(temp.Path(), "plain");
  ASSERT_TRUE(WriteFile(file, "x", 0600).has_value());
  // A plain file stands where a parent folder is needed. That must not be reported as NotFound, or
  // a caller would take the path for one that is merely absent.
  const auto below = MakeDirs(JoinPath(file, "sub"), 0700);
  ASSERT_FALSE(below.has_value()) << "a file cannot hold a folder";
  EXPECT_NE(below.error().kind, FileErrorKind::NotFound);
  // WriteFile does not create missing parent folders; MakeDirs has to run first.
  const auto intoFolder = WriteFile(JoinPath(JoinPath(temp.Path(), "absent"), "f"), "x", 0600);
  ASSERT_FALSE(intoFolder.has_value());
  EXPECT_EQ(intoFolder.error().kind, FileErrorKind::NotFound);
}

// JoinPath adds a separator only when the base does not end in one, and an empty base gives the
// bare name, not a path from the root. ParentDir gives an empty string for a name without a
// separator, which JoinPath accepts as a base.
TEST(Paths, JoinAndParentUseTheSystemSeparator) {
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(JoinPath("base", "name"), "base" + sep + "name");
  EXPECT_EQ(JoinPath("base" + sep, "name"), "base" + sep + "name") << "no doubled separator";
  EXPECT_EQ(JoinPath("", "name"), "name");
  EXPECT_EQ(JoinPath(kNonAscii, kNonAscii), kNonAscii + sep + kNonAscii);
  EXPECT_EQ(ParentDir("a" + sep + "b" + sep + "config.json"), "a" + sep + "b");
  EXPECT_EQ(ParentDir("config.json"), "");
  // Converting to the system's path type and back must lose nothing.
  EXPECT_EQ(Utf8Path(NativePath(kNonAscii)), kNonAscii);
#ifdef _WIN32
  EXPECT_EQ(ParentDir("C:\\Users\\x"), "C:\\Users");
  EXPECT_EQ(ParentDir("C:/Users/x"), "C:/Users") << "forward slashes are separators too";
#endif
  const auto cwd = CurrentDir();
  ASSERT_TRUE(cwd.has_value());
  EXPECT_TRUE(PathExists(*cwd));
}

TEST(Environment, ValuesOutsideAsciiRoundTripAndEmptyIsNotUnset) {
  testing::ScopedEnv env;
  env.Set("VEXA_OS_TEST_VALUE", kNonAscii).Set("VEXA_OS_TEST_EMPTY", "").Unset("VEXA_OS_TEST_UNSET");
  EXPECT_EQ(LookupEnv("VEXA_OS_TEST_VALUE"), kNonAscii);
  // Compared with an optional holding an empty string, so an unset variable, which gives nullopt,
  // would fail here. Getenv below gives an empty string for an unset variable and cannot show that
  // difference.
  EXPECT_EQ(LookupEnv("VEXA_OS_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(LookupEnv("VEXA_OS_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(Getenv("VEXA_OS_TEST_UNSET"), "");
  EXPECT_TRUE(Unsetenv("VEXA_OS_TEST_UNSET")) << "removing an unset variable is no failure";
  EXPECT_THAT(Environ(), Contains("VEXA_OS_TEST_VALUE=" + kNonAscii));
  // Kept in one variable so that begin and end belong to the same list. Windows stores the working
  // directory of each drive in entries whose name starts with an equals sign, and Environ must
  // leave those out.
  const auto all = Environ();
  EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const std::string& e) { return e.empty() || e[0] == '='; }))
      << "only variables, no per-drive working directories";
}

TEST(HomeDirectory, FollowsTheSystemsRule) {
#ifdef _WIN32
  struct Case {
    const char* drive;
    const char* path;
    const char* profile;
    std::string want;
  };
  // Drive and path are joined, and the result wins over the profile unless it is empty. A drive
  // alone is therefore enough: C: without a path gives C:, not the profile folder. With nothing
  // set the result is empty.
  const std::vector<Case> cases = {
      {"C:", "\\Users\\ann", "D:\\profiles\\ann", "C:\\Users\\ann"},
      {nullptr, nullptr, "D:\\profiles\\ann", "D:\\profiles\\ann"},
      {"", "", "D:\\profiles\\ann", "D:\\profiles\\ann"},
      {"C:", nullptr, "D:\\profiles\\ann", "C:"},
      {nullptr, nullptr, nullptr, ""},
  };
  // Keeps a null pointer, meaning unset, apart from an empty string, meaning set but empty; the
  // table has a case for each.
  auto value = [](const char* v) {
    return v == nullptr ? std::optional<std::string>() : std::optional<std::string>(v);
  };
  for (const auto& c : cases) {
    testing::ScopedEnv env(
        {{"HOMEDRIVE", value(c.drive)}, {"HOMEPATH", value(c.path)}, {"USERPROFILE", value(c.profile)}});
    EXPECT_EQ(UserHomeDir(), c.want) << (c.drive ? c.drive : "-") << " " << (c.path ? c.path : "-");
  }
#else
  // USERPROFILE is set to a different folder to show that it has no say here.
  testing::ScopedEnv env({{"HOME", "/home/ann"}, {"USERPROFILE", "/elsewhere"}});
  EXPECT_EQ(UserHomeDir(), "/home/ann");
#endif
}

TEST(ConsoleAttributes, FindsControlSequences) {
  // at is where the search looks, and length counts the whole sequence from the escape byte to the
  // final letter; 0 means that no complete sequence starts there.
  struct Case {
    std::string text;
    size_t at;
    size_t length;
    std::string params;
    char final;
  };
  // In the first case the escape byte, the bracket, the four bytes 31;1 and the m make 7. A
  // sequence that breaks off gives 0, as does one that opens with ] instead of [, and one that
  // starts later than the position asked for.
  const std::vector<Case> cases = {
      {"\x1b[31;1mx", 0, 7, "31;1", 'm'}, {"a\x1b[0m", 1, 4, "0", 'm'}, {"\x1b[m", 0, 3, "", 'm'},
      {"\x1b[K", 0, 3, "", 'K'},          {"\x1b[31", 0, 0, "", 0},     {"\x1b", 0, 0, "", 0},
      {"\x1b]0;t", 0, 0, "", 0},          {"x\x1b[1m", 0, 0, "", 0},
  };
  for (const auto& c : cases) {
    std::string_view params;
    char final = 0;
    // Leaves out the first byte when printing. substr(1) needs a text of at least one byte: a lone
    // escape gives an empty string, but an empty text would throw.
    EXPECT_EQ(ControlSequenceAt(c.text, c.at, params, final), c.length) << c.text.substr(1);
    // Without a sequence the two outputs are not checked, so callers should not rely on them when
    // the length is 0.
    if (c.length > 0) {
      EXPECT_EQ(params, c.params);
      EXPECT_EQ(final, c.final);
    }
  }
}

TEST(ConsoleAttributes, ColourRolesBecomeTextAttributes) {
  // Grey on blue, as a user may have set the console.
  const uint16_t defaults = kAttrRed | kAttrGreen | kAttrBlue | (kAttrBlue << 4);
  // current is the attribute before the sequence and want the one after it. Background colours use
  // the foreground bits shifted left by 4.
  struct Case {
    std::string params;
    uint16_t current;
    uint16_t want;
  };
  // The last digit of a colour parameter is a sum of red 1, green 2 and blue 4: 35 is red and
  // blue, 36 green and blue. A leading 3 sets the foreground, 4 the background and 9 the
  // foreground with intensity. 39 and 49 bring back just their own half of the defaults, and 39
  // drops the intensity too. So 31;1 on grey over blue gives intense red and leaves the blue
  // background alone.
  const std::vector<Case> cases = {
      {"1", defaults, defaults | kAttrIntense},                                      // header: bold
      {"31;1", defaults, kAttrRed | kAttrIntense | (kAttrBlue << 4)},                // failure
      {"32;1", defaults, kAttrGreen | kAttrIntense | (kAttrBlue << 4)},              // success
      {"36;1", defaults, kAttrGreen | kAttrBlue | kAttrIntense | (kAttrBlue << 4)},  // prompt, first cell
      {"35;1", defaults, kAttrRed | kAttrBlue | kAttrIntense | (kAttrBlue << 4)},    // warning
      {"0", kAttrRed | kAttrIntense, defaults},
      {"", kAttrRed | kAttrIntense, defaults},
      {"22", kAttrRed | kAttrIntense, kAttrRed},
      {"39", kAttrRed | kAttrIntense | (kAttrGreen << 4), kAttrRed | kAttrGreen | kAttrBlue | (kAttrGreen << 4)},
      {"41", defaults, kAttrRed | kAttrGreen | kAttrBlue | (kAttrRed << 4)},
      {"49", kAttrRed | (kAttrRed << 4), kAttrRed | (kAttrBlue << 4)},
      {"93", defaults, kAttrRed | kAttrGreen | kAttrIntense | (kAttrBlue << 4)},
      {"38;5", defaults, defaults},  // unknown parameters change nothing
      {"x", defaults, defaults},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyGraphicRendition(c.params, c.current, defaults), c.want) << c.params;
}

}  // namespace
}  // namespace vexa::platform::os
