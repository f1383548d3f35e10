/*
 * Serves a list of text and stream pieces as one continuous body. Each refill in underflow calls
 * readPiece until the buffer is full or the pieces run out, so one refill can span several pieces.
 * index_, offset_ and entered_ say where the next refill starts, and seekpos resets them together
 * with position_ and the get area. The first failure is kept and stops all later refills.
 */
#include "platform/http/composed_body.h"

#include <algorithm>
#include <cstring>

namespace vexa::platform::http {
namespace internal {

std::optional<std::uint64_t> ComposedBuffer::Total() const {
  std::uint64_t sum = 0;
  for (const Piece& piece : pieces_) {
    if (!piece.stream) {
      sum += piece.text.size();
    } else if (piece.size) {
      sum += *piece.size;
    } else {
      return std::nullopt;
    }
  }
  return sum;
}

void ComposedBuffer::fail(std::string text) {
  if (!failure_) failure_ = std::move(text);
}

bool ComposedBuffer::enterPiece() {
  Piece& piece = pieces_[index_];
  if (piece.start < 0) return true;  // read on from where it stands; it is never read twice
  // The stream may have been read further before (a rewind), so it is placed every time.
  piece.stream->clear();
  // offset_ counts from the piece's own beginning, not the stream's: a piece that starts at 100
  // with 20 bytes already read is placed at 120.
  if (!piece.stream->seekg(piece.start + static_cast<std::streamoff>(offset_))) {
    fail("cannot read " + piece.label + " again from the start");
    return false;
  }
  return true;
}

std::size_t ComposedBuffer::readPiece(char* out, std::size_t room) {
  Piece& piece = pieces_[index_];
  if (!piece.stream) {
    const std::size_t n = std::min<std::size_t>(room, piece.text.size() - offset_);
    std::memcpy(out, piece.text.data() + offset_, n);
    offset_ += n;
    return n;
  }
  if (!entered_) {
    if (!enterPiece()) return 0;
    entered_ = true;
  }
  std::size_t want = room;
  // The minimum is taken in 64 bits before narrowing, so a piece larger than size_t can hold still
  // gives a count within room.
  if (piece.size) want = static_cast<std::size_t>(std::min<std::uint64_t>(room, *piece.size - offset_));
  // underflow never passes a room of 0, so this means that a piece of known size is used up.
  if (want == 0) {
    // Every announced byte is read; one more would mean the stream grew meanwhile and the body
    // would not be what it was when its length was announced.
    if (piece.size && piece.stream->peek() != std::istream::traits_type::eof()) {
      fail(piece.label + " changed while it was being sent: it grew past its " + std::to_string(*piece.size) +
           " bytes");
    } else if (piece.stream->bad()) {
      fail("an error occurred while reading " + piece.label + " to send it");
    }
    return 0;
  }
  piece.stream->read(out, static_cast<std::streamsize>(want));
  const auto n = static_cast<std::size_t>(piece.stream->gcount());
  offset_ += n;
  // For a piece of unknown size a short read is its normal end: the bytes are returned, and the
  // next call gets 0 from the exhausted stream, which moves underflow on to the next piece.
  if (n < want) {
    if (piece.stream->bad()) {
      fail("an error occurred while reading " + piece.label + " to send it");
      return 0;
    }
    // A failed read of a file looks like its end, so the words cover both.
    if (piece.size) {
      fail(piece.label + " changed while it was being sent: only " + std::to_string(offset_) + " of its " +
           std::to_string(*piece.size) + " bytes could be read");
      return 0;
    }
  }
  return n;
}

ComposedBuffer::int_type ComposedBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (failure_) return traits_type::eof();
  std::size_t filled = 0;
  while (filled < buffer_.size() && index_ < pieces_.size()) {
    const std::size_t got = readPiece(buffer_.data() + filled, buffer_.size() - filled);
    // Bytes gathered earlier in this refill are dropped too, since setg has not run: the reader
    // sees the end before them.
    if (failure_) return traits_type::eof();
    if (got == 0) {
      ++index_;
      offset_ = 0;
      entered_ = false;
      continue;
    }
    filled += got;
  }
  if (filled == 0) return traits_type::eof();
  setg(buffer_.data(), buffer_.data(), buffer_.data() + filled);
  position_ += filled;
  return traits_type::to_int_type(*gptr());
}

ComposedBuffer::pos_type ComposedBuffer::seekoff(off_type offset, std::ios_base::seekdir way,
                                                 std::ios_base::openmode which) {
  if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
  // position_ is the end of the get area, so the unread bytes are taken off: 65536 with 1000
  // unread gives 64536.
  const auto here = static_cast<off_type>(position_) - (egptr() - gptr());
  off_type target = 0;
  if (way == std::ios_base::cur) {
    // Answered before seekpos is reached, so the position can be asked even of a body that cannot
    // be rewound.
    if (offset == 0) return pos_type(here);  // tellg(): nothing moves
    target = here + offset;
  } else if (way == std::ios_base::beg) {
    target = offset;
  } else {
    const auto size = Total();
    if (!size) return pos_type(off_type(-1));
    target = static_cast<off_type>(*size) + offset;
  }
  return seekpos(pos_type(target), which);
}

ComposedBuffer::pos_type ComposedBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  const auto refused = pos_type(off_type(-1));
  if ((which & std::ios_base::in) == 0 || failure_) return refused;
  // Only a body whose every stream can be placed again can be read again.
  for (const Piece& piece : pieces_) {
    if (piece.stream && piece.start < 0) return refused;
  }
  const auto size = Total();
  const auto target = static_cast<off_type>(position);
  if (!size || target < 0 || static_cast<std::uint64_t>(target) > *size) return refused;
  std::uint64_t left = static_cast<std::uint64_t>(target);
  std::size_t index = 0;
  for (; index < pieces_.size(); ++index) {
    const Piece& piece = pieces_[index];
    // The size is known here, because Total would have returned nullopt otherwise. With pieces of
    // 10, 100 and 5 bytes, target 30 stops at index 1 with 20 left; target 115 runs past the last
    // piece, and the next read reports the end.
    const std::uint64_t length = piece.stream ? *piece.size : piece.text.size();
    if (left < length) break;
    left -= length;
  }
  index_ = index;
  offset_ = left;
  // No stream is moved yet: the next readPiece sees this and lets enterPiece place it.
  entered_ = false;
  position_ = static_cast<std::uint64_t>(target);
  // Empties the get area, so that the next read goes through underflow instead of serving bytes
  // from the old position.
  setg(nullptr, nullptr, nullptr);
  return position;
}

}  // namespace internal

void ComposedBody::AddText(std::string text) {
  if (text.empty()) return;
  internal::ComposedBuffer::Piece piece;
  piece.text = std::move(text);
  buffer_.Add(std::move(piece));
}

void ComposedBody::AddStream(std::shared_ptr<std::istream> stream, std::string label) {
  internal::ComposedBuffer::Piece piece;
  piece.label = std::move(label);
  // The stream must not be null: it is used here at once, and a piece without a stream counts as
  // text.
  const std::streampos here = stream->tellg();
  if (here != std::streampos(-1)) {
    if (stream->seekg(0, std::ios::end)) {
      const std::streampos end = stream->tellg();
      // A stream standing at 100 whose end is at 350 gives start 100 and size 250. If measuring
      // fails, start stays -1 and size stays empty, and the piece is read once, to its end.
      if (end != std::streampos(-1) && end >= here) {
        piece.start = static_cast<std::streamoff>(here);
        piece.size = static_cast<std::uint64_t>(end - here);
      }
    }
    // A failed seek leaves the stream in a failed state, in which the seek back to the old place
    // would do nothing.
    stream->clear();
    stream->seekg(here);
  }
  piece.stream = std::move(stream);
  buffer_.Add(std::move(piece));
}

std::optional<std::uint64_t> ComposedBody::Size() const {
  return buffer_.Total();
}

std::optional<ComposedBody::Outline> ComposedBody::GetOutline() const {
  Outline outline;
  for (const auto& piece : buffer_.Pieces()) {
    if (!piece.stream) {
      outline.text += piece.text;
    } else if (piece.size) {
      // The offset is the length of the text so far: 40 bytes of text, a file of 1000 and 10 more
      // bytes of text give 50 bytes of text and the entry (40, 1000).
      outline.streamed.emplace_back(outline.text.size(), *piece.size);
    } else {
      return std::nullopt;
    }
  }
  return outline;
}

}  // namespace vexa::platform::http
