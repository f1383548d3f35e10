/*
 * Checks that a body appended in pieces comes back from Take whole and in order, and that its size
 * limit holds whatever length was announced. A buffer gets its limit when made, may be told a
 * length before the first Append, and is empty again after Take.
 */
#include "platform/http/body_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::platform::http {
namespace {

// A text whose every byte depends on its place, so that a piece out of order shows.
std::string pattern(std::size_t bytes) {
  std::string text(bytes, '\0');
  // The factor 7 alone would repeat every 26 bytes. Adding i / 251 shifts the letters by one after
  // each 251 bytes, so byte 251 is 'q' instead of 'p'.
  for (std::size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return text;
}

TEST(BodyBuffer, KeepsTheBytesInOrderWhereverTheyGo) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Case {
    const char* name;
    std::size_t announced;  // 0: no length announced
    std::size_t bytes;
    std::size_t piece;
  } cases[] = {
      {"empty", 0, 0, 1},
      {"within the announced length", 100000, 100000, 16384},
      {"past the announced length, into blocks", 1000, 3 * kMiB + 5, 16384},
      {"no length, pieces larger than a block", 0, 5 * kMiB, 3 * kMiB / 2},
      {"one byte at a time across a block's end", 10, kMiB + 40, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = pattern(c.bytes);
    BodyBuffer buffer(std::size_t{64} * kMiB);
    if (c.announced != 0) buffer.Expect(c.announced);
    for (std::size_t at = 0; at < text.size(); at += c.piece) {
      // substr shortens the last piece to what is left: 5 MiB in pieces of 1.5 MiB ends with one
      // of 0.5 MiB.
      ASSERT_TRUE(buffer.Append(std::string_view(text).substr(at, c.piece)));
    }
    EXPECT_EQ(buffer.Size(), text.size());
    EXPECT_EQ(buffer.Take(), text);
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_EQ(buffer.Take(), "");
  }
}

TEST(BodyBuffer, RefusesWhatWouldPassTheLimitAndKeepsWhatCameBefore) {
  const std::size_t limit = (std::size_t{1} << 20) + 10;
  BodyBuffer buffer(limit);
  const std::string text = pattern(limit);
  ASSERT_TRUE(buffer.Append(std::string_view(text).substr(0, limit - 1)));
  // One byte of room is left, and a piece of two is refused whole: had its 'a' been kept, the last
  // byte of the text would no longer fit.
  EXPECT_FALSE(buffer.Append("ab"));
  EXPECT_FALSE(buffer.OutOfMemory());
  ASSERT_TRUE(buffer.Append(std::string_view(text).substr(limit - 1)));
  EXPECT_FALSE(buffer.Append("x"));
  EXPECT_EQ(buffer.Take(), text);
}

TEST(BodyBuffer, AnAnnouncedLengthPastTheLimitReservesNoMoreThanTheLimit) {
  BodyBuffer buffer(100);
  // The announcement itself is no refusal; the limit is applied to the bytes that really come, and
  // 100 of them still fit.
  buffer.Expect(std::size_t{1} << 40);
  ASSERT_TRUE(buffer.Append(std::string(100, 'x')));
  EXPECT_FALSE(buffer.Append("y"));
  EXPECT_EQ(buffer.Take(), std::string(100, 'x'));
}

}  // namespace
}  // namespace vexa::platform::http
