// A body put together from text and streams: the bytes it reads, its size, rewinding, and how it
// stops when a stream changes or fails while it is read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/http/composed_body.h"
#include "platform/os/input_file.h"
#include "support/temp_dir.h"

namespace vexa::platform::http {
namespace {

using ::testing::HasSubstr;

// A stream that can only be read forward, as a pipe.
class ForwardOnly : public std::streambuf {
 public:
  // The whole text is set as the read area at once, so the base class reports the end when it is
  // used up. The seek functions are left as std::streambuf has them, which fail, and that makes it
  // forward only. The area points into text_, so the text must be in place first.
  explicit ForwardOnly(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 private:
  std::string text_;
};
struct ForwardStream : std::istream {
  // The base is built before `buffer`, so it starts with a null buffer and gets the real one in
  // the constructor's body. rdbuf also clears the error state that the null buffer caused.
  explicit ForwardStream(std::string text) : std::istream(nullptr), buffer(std::move(text)) { rdbuf(&buffer); }
  ForwardOnly buffer;
};

// A stream that claims `size` bytes but fails on the first read, as a disk that gives out.
class Failing : public std::streambuf {
 public:
  explicit Failing(std::streamoff size) : size_(size) {}

 protected:
  // No read area is ever set, so the very first read ends up here.
  int_type underflow() override { throw std::runtime_error("disk gone"); }
  // Seeking works without any data, so the size can be asked for by going to the end: with a size
  // of 300000, an offset of 0 from the end gives 300000.
  pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode) override {
    at_ = (way == std::ios_base::end ? size_ : way == std::ios_base::cur ? at_ : 0) + off;
    return pos_type(at_);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode) override {
    at_ = pos;
    return pos;
  }

 private:
  std::streamoff size_;
  std::streamoff at_ = 0;
};
struct FailingStream : std::istream {
  explicit FailingStream(std::streamoff size) : std::istream(nullptr), buffer(size) { rdbuf(&buffer); }
  Failing buffer;
};

// Reads straight from the buffer, so an empty rest sets the fail bit on `out`, not on `in`, and
// gives an empty string.
std::string readAll(std::istream& in) {
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::shared_ptr<std::istream> text(std::string s) {
  return std::make_shared<std::istringstream>(std::move(s));
}

TEST(ComposedBody, ReadsItsPiecesInOrderAndKnowsItsSize) {
  struct Piece {
    std::string text;  // a text piece when `stream` is null
    std::shared_ptr<std::istream> stream;
  };
  // Skips "skip|", so the body should begin at "kept" and count only those 4 bytes, which with "!"
  // makes 5.
  auto partlyRead = text("skip|kept");
  partlyRead->ignore(5);
  const std::string big(200000, 'z');  // more than one read of the body's buffer
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    std::string bytes;
    // Empty when a stream cannot tell its length; the body can still be read.
    std::optional<std::uint64_t> size;
  } cases[] = {
      {"text only", {{"head", nullptr}, {"tail", nullptr}}, "headtail", 8},
      {"stream between texts", {{"<", nullptr}, {"", text("middle")}, {">", nullptr}}, "<middle>", 8},
      {"an empty stream", {{"a", nullptr}, {"", text("")}, {"b", nullptr}}, "ab", 2},
      {"a stream from where it stands", {{"", partlyRead}, {"!", nullptr}}, "kept!", 5},
      {"a large stream", {{"[", nullptr}, {"", text(big)}, {"]", nullptr}}, "[" + big + "]", big.size() + 2},
      {"a stream that cannot seek",
       {{"<", nullptr}, {"", std::make_shared<ForwardStream>("piped")}, {">", nullptr}},
       "<piped>",
       std::nullopt},
  };
  for (auto& c : cases) {
    ComposedBody body;
    for (auto& piece : c.pieces) {
      if (piece.stream) {
        body.AddStream(piece.stream, "the stream");
      } else {
        body.AddText(piece.text);
      }
    }
    // Asked before anything is read: finding the size must leave each stream where it stood, or
    // the bytes compared next would be wrong.
    EXPECT_EQ(body.Size(), c.size) << c.name;
    EXPECT_EQ(readAll(body), c.bytes) << c.name;
    EXPECT_FALSE(body.ReadFailure()) << c.name;
  }
}

TEST(ComposedBody, ReadsAgainFromAnyPositionAfterARewind) {
  const std::string file(100000, 'f');
  ComposedBody body;
  body.AddText("--b\r\n\r\n");
  body.AddStream(text(file), "the file 'f'");
  body.AddText("\r\n--b--\r\n");
  const std::string whole = readAll(body);
  // The opening text has 7 bytes, so the stream fills positions 7 to 100006 and the closing text
  // starts at 100007. The positions below are chosen around these edges.
  ASSERT_EQ(whole.size(), *body.Size());
  // Before, inside and after the streamed piece, at its edges, and the very end.
  for (const std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{7}, std::size_t{8}, std::size_t{50000},
                               std::size_t{100007}, whole.size() - 1, whole.size()}) {
    body.clear();
    ASSERT_TRUE(body.seekg(static_cast<std::streamoff>(at))) << at;
    EXPECT_EQ(static_cast<std::size_t>(body.tellg()), at);
    EXPECT_EQ(readAll(body), whole.substr(at)) << at;
  }
  body.clear();
  // The end itself is a valid position, as the loop has shown with whole.size(); one byte further
  // is not.
  EXPECT_FALSE(body.seekg(static_cast<std::streamoff>(whole.size() + 1)));
}

// One reading works. Going back fails even to position 0, which lies in the text ahead of the
// stream, because the stream would have to be read again as well.
TEST(ComposedBody, CannotRewindAStreamThatCannotSeek) {
  ComposedBody body;
  body.AddText("a");
  body.AddStream(std::make_shared<ForwardStream>("piped"), "the stream");
  EXPECT_EQ(readAll(body), "apiped");
  body.clear();
  EXPECT_FALSE(body.seekg(0));
}

TEST(ComposedBody, StopsAndSaysWhyWhenAStreamChangesOrFails) {
  vexa::testing::TempDir dir;
  const std::string content(300000, 'c');
  struct Case {
    const char* name;
    // Gets the path of a file already written with the full content; the failing stream leaves it
    // alone and only claims the same size.
    std::function<std::shared_ptr<std::istream>(const std::string& path)> open;
    std::function<void(const std::string& path)> change;  // after the size is taken
    std::vector<std::string> said;
  } cases[] = {
      {"the file shrinks",
       [](const std::string& path) { return std::make_shared<os::InputFile>(path); },
       [](const std::string& path) { std::filesystem::resize_file(path, 1000); },
       {"the file '", "' changed while it was being sent", "only 1000 of its 300000 bytes"}},
      {"the file grows",
       [](const std::string& path) { return std::make_shared<os::InputFile>(path); },
       [](const std::string& path) { std::filesystem::resize_file(path, 300001); },
       {"the file '", "' changed while it was being sent", "grew past its 300000 bytes"}},
      {"the stream fails",
       [](const std::string&) { return std::make_shared<FailingStream>(300000); },
       [](const std::string&) {},
       {"an error occurred while reading the file '"}},
  };
  for (auto& c : cases) {
    const std::string path = dir.Write(std::string(c.name) + ".zip", content);
    ComposedBody body;
    body.AddText("head");
    // The stream is added while the file still has its 300000 bytes, and the change comes after.
    // In the other order the body would simply take the new size and see no change. The second
    // argument is the name that the failure message uses.
    body.AddStream(c.open(path), "the file '" + path + "'");
    body.AddText("tail");
    c.change(path);
    const std::string read = readAll(body);
    // Has to hold before the message is read through the pointer-like result below.
    ASSERT_TRUE(body.ReadFailure()) << c.name;
    for (const auto& words : c.said) EXPECT_THAT(*body.ReadFailure(), HasSubstr(words)) << c.name;
    EXPECT_THAT(*body.ReadFailure(), HasSubstr(path)) << c.name;
    // Never the closing text after a part that did not come whole.
    EXPECT_FALSE(read.ends_with("tail")) << c.name;
    // seekg does nothing on a stream already in a failed state, so the state is cleared first; the
    // refusal then comes from the body itself.
    body.clear();
    EXPECT_FALSE(body.seekg(0)) << c.name << ": a failed body is not read again";
  }
}

TEST(ComposedBody, OutlinesItsTextAndWhereTheStreamsStand) {
  ComposedBody body;
  body.AddText("ab");
  body.AddStream(text("12345"), "s");
  body.AddText("cd");
  body.AddStream(text(""), "t");
  const auto outline = body.GetOutline();
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->text, "abcd");
  // Each pair is a place in the joined text and a stream's size: the 5 bytes stand after "ab", at
  // 2, and the empty stream after "abcd", at 4.
  EXPECT_EQ(outline->streamed, (std::vector<std::pair<std::size_t, std::uint64_t>>{{2, 5}, {4, 0}}));

  // A stream of unknown length leaves no size to put in the outline, so there is none.
  ComposedBody piped;
  piped.AddStream(std::make_shared<ForwardStream>("x"), "p");
  EXPECT_FALSE(piped.GetOutline());
}

}  // namespace
}  // namespace vexa::platform::http
