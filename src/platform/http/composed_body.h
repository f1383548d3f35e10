// A request body put together from pieces: text held in memory and streams read in place while
// the body is sent, so that a large file part of a multipart form is never copied into memory.
//
//   auto body = std::make_shared<ComposedBody>();
//   body->AddText("--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n");
//   if (auto ok = body->AddStream(file, "the file 'a.zip'"); !ok) ...
//   body->AddText("\r\n--b--\r\n");
//   request.body = std::shared_ptr<std::istream>(body);
//
// It reads as an ordinary seekable stream. A streamed piece whose size was known when it was
// added must give exactly that many bytes: a file that shrinks or grows in the meantime, or one
// that fails to read, ends the stream, and ReadFailure() says why, naming the piece.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace vexa::platform::http {

namespace internal {

class ComposedBuffer final : public std::streambuf {
 public:
  struct Piece {
    std::string text;                      // a text piece, when `stream` is null
    std::shared_ptr<std::istream> stream;  // a streamed piece
    std::streamoff start = -1;             // where the piece begins in its stream; -1: not seekable
    std::optional<std::uint64_t> size;     // nullopt: read to the stream's end
    std::string label;                     // names the stream in a failure ("the file 'a.zip'")
  };

  void Add(Piece piece) { pieces_.push_back(std::move(piece)); }
  const std::vector<Piece>& Pieces() const { return pieces_; }
  const std::optional<std::string>& Failure() const { return failure_; }
  // The sum of the pieces' sizes; nullopt when a streamed piece's size is unknown.
  std::optional<std::uint64_t> Total() const;

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  // Copies up to `room` bytes of the current piece to `out`; 0 at the piece's end or on failure.
  std::size_t readPiece(char* out, std::size_t room);
  bool enterPiece();
  void fail(std::string text);

  std::vector<Piece> pieces_;
  std::size_t index_ = 0;       // the piece being read
  std::uint64_t offset_ = 0;    // bytes of it already read
  std::uint64_t position_ = 0;  // where the end of the get area lies in the whole body
  bool entered_ = false;        // the current streamed piece has been placed at its start
  std::optional<std::string> failure_;
  std::vector<char> buffer_ = std::vector<char>(std::size_t{64} << 10);
};

}  // namespace internal

class ComposedBody final : public std::istream {
 public:
  ComposedBody() : std::istream(nullptr) { rdbuf(&buffer_); }
  ComposedBody(const ComposedBody&) = delete;
  ComposedBody& operator=(const ComposedBody&) = delete;

  void AddText(std::string text);
  // Adds what is left of `stream` from where it stands. Its size is measured now when the stream
  // can seek; otherwise it is read to its end and the body's size is unknown.
  void AddStream(std::shared_ptr<std::istream> stream, std::string label);

  // The whole body's size; nullopt when a streamed piece's size is unknown.
  [[nodiscard]] std::optional<std::uint64_t> Size() const;
  // The body with every streamed piece left out, and where each streamed piece stands in that
  // text (its offset there and its size): enough to describe the body without reading it.
  // nullopt when a streamed piece's size is unknown.
  struct Outline {
    std::string text;
    std::vector<std::pair<std::size_t, std::uint64_t>> streamed;
  };
  [[nodiscard]] std::optional<Outline> GetOutline() const;
  // Why reading stopped short (a streamed piece changed or failed); nullopt otherwise.
  [[nodiscard]] const std::optional<std::string>& ReadFailure() const { return buffer_.Failure(); }

 private:
  internal::ComposedBuffer buffer_;
};

}  // namespace vexa::platform::http
