// Opening the fast parser's library by name: a file that is not there, or a library that is not
// the JSON library, gives a message naming the file and what is wrong; the installed one opens
// and parses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <simdjson.h>

#include "platform/json/document.h"
#include "platform/json/fast_parser.h"

namespace vexa::platform::json::internal {
namespace {

using ::testing::HasSubstr;

TEST(FastParserLibrary, FileThatCannotServeIsNamedWithTheReason) {
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {"libvexa-no-such-library.so.1", "cannot open shared object file"},
      // A real shared library, but not the JSON one.
      {"libz.so.1", "it has no _ZN8simdjson25get_active_implementationEv"},
  };
  for (const auto& c : cases) {
    const auto opened = OpenFastParserFile(c.file);
    ASSERT_FALSE(opened.has_value()) << c.file;
    EXPECT_THAT(opened.error(), HasSubstr("cannot load the JSON library " + c.file + ": "));
    EXPECT_THAT(opened.error(), HasSubstr(c.reason));
  }
}

TEST(FastParserLibrary, InstalledLibraryIsOpenedOnceAndParses) {
  const auto& ready = FastParser();
  ASSERT_TRUE(ready.has_value()) << ready.error();
  EXPECT_EQ(&FastParser(), &ready);
  // Straight through the library, past the failed opens above: a document parsing would
  // otherwise hide a broken library behind the reference parser.
  simdjson::dom::parser parser;
  const simdjson::padded_string text(std::string_view(R"({"a":[1,2.5,"x"]})"));
  // Error codes compared as numbers: their texts live in the library, outside this program.
  const auto parsed = parser.parse(text);
  ASSERT_EQ(static_cast<int>(parsed.error()), static_cast<int>(simdjson::SUCCESS));
  std::string_view third;
  ASSERT_EQ(static_cast<int>(parsed["a"].at(2).get(third)), static_cast<int>(simdjson::SUCCESS));
  EXPECT_EQ(third, "x");
  // And the document parser built on it.
  const auto doc = ParseDocument(R"({"b":[1,2.5,"x"],"a":null})");
  ASSERT_TRUE(doc.has_value()) << doc.error().Text();
  EXPECT_EQ(WriteCompact(doc->root()), R"({"a":null,"b":[1,2.5,"x"]})");
}

}  // namespace
}  // namespace vexa::platform::json::internal
