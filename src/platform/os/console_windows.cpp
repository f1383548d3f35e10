// Standard output and error on Windows. Pipes and files receive the bytes exactly as written
// (the C runtime's text mode would turn every "\n" into "\r\n"). A console receives UTF-16
// through WriteConsoleW, so UTF-8 text shows intact whatever the console's code page; colour
// escape sequences are left to the console where it can interpret them (virtual terminal
// processing) and are otherwise turned into text attributes.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include "platform/os/console.h"
#include "platform/os/console_attributes.h"
#include "platform/os/internal.h"
#include "platform/os/wide.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace vexa::platform::os {
namespace {

struct StreamState {
  std::mutex mutex;
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool console = false;
  bool prepared = false;
  DWORD originalMode = 0;
  bool modeChanged = false;
  bool terminalSequences = false;  // the console interprets escape sequences itself
  WORD defaultAttributes = kAttrRed | kAttrGreen | kAttrBlue;
  WORD attributes = kAttrRed | kAttrGreen | kAttrBlue;
  std::string pending;  // the start of a UTF-8 sequence that the next write completes
};

StreamState& stateOf(Stream stream) {
  static StreamState out, err;
  return stream == Stream::Out ? out : err;
}

// Looks at the handle once, on first use, so that the state follows what the stream is.
void prepare(Stream stream, StreamState& s) {
  if (s.prepared) return;
  s.prepared = true;
  s.handle = ::GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  s.console = s.handle != nullptr && s.handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(s.handle, &mode) != 0;
  if (!s.console) return;
  s.originalMode = mode;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
    s.terminalSequences = true;
  } else if (::SetConsoleMode(s.handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
    s.terminalSequences = true;
    s.modeChanged = true;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(s.handle, &info) != 0) {
    s.defaultAttributes = info.wAttributes;
    s.attributes = info.wAttributes;
  }
}

void writeBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(bytes.size() > (1u << 30) ? (1u << 30) : bytes.size());
    if (::WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) return;
    bytes.remove_prefix(written);
  }
}

void writeConsoleText(HANDLE handle, std::string_view utf8) {
  const std::wstring wide = Widen(utf8);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD written = 0;
    // Large single writes fail on some consoles; 8K characters at a time always work.
    const DWORD chunk = static_cast<DWORD>(rest.size() > 8192 ? 8192 : rest.size());
    if (::WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) == 0 || written == 0) return;
    rest.remove_prefix(written);
  }
}

// How many leading bytes form whole UTF-8 sequences; a cut-off sequence at the end waits for
// the next write so that it is not shown as two replacement characters.
size_t completePrefix(std::string_view bytes) {
  const size_t n = bytes.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(bytes[n - back]);
    if ((c & 0xc0) == 0x80) continue;  // continuation byte: look further back
    size_t need = 1;
    if ((c & 0xe0) == 0xc0) need = 2;
    if ((c & 0xf0) == 0xe0) need = 3;
    if ((c & 0xf8) == 0xf0) need = 4;
    return need > back ? n - back : n;
  }
  return n;
}

void writeConsole(StreamState& s, std::string_view bytes) {
  std::string joined;
  if (!s.pending.empty()) {
    joined = s.pending + std::string(bytes);
    s.pending.clear();
    bytes = joined;
  }
  const size_t whole = completePrefix(bytes);
  s.pending.assign(bytes.substr(whole));
  bytes = bytes.substr(0, whole);
  if (s.terminalSequences) {
    writeConsoleText(s.handle, bytes);
    return;
  }
  size_t textStart = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string_view params;
    char final = 0;
    const size_t length = ControlSequenceAt(bytes, i, params, final);
    if (length == 0) continue;
    writeConsoleText(s.handle, bytes.substr(textStart, i - textStart));
    if (final == 'm') {
      s.attributes = ApplyGraphicRendition(params, s.attributes, s.defaultAttributes);
      ::SetConsoleTextAttribute(s.handle, s.attributes);
    }
    // Other sequences (erasing a line) have no attribute form; they are dropped.
    i += length - 1;
    textStart = i + 1;
  }
  writeConsoleText(s.handle, bytes.substr(textStart));
}

// The C++ stream buffer of std::cout and std::cerr: collects bytes and hands them to WriteAll.
class StandardStreamBuffer : public std::streambuf {
 public:
  explicit StandardStreamBuffer(Stream stream) : stream_(stream) { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int_type overflow(int_type c) override {
    flushBuffer();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    if (count >= static_cast<std::streamsize>(sizeof buffer_)) {
      flushBuffer();
      WriteAll(stream_, std::string_view(data, static_cast<size_t>(count)));
      return count;
    }
    return std::streambuf::xsputn(data, count);
  }
  int sync() override {
    flushBuffer();
    return 0;
  }

 private:
  void flushBuffer() {
    if (pptr() > pbase()) WriteAll(stream_, std::string_view(pbase(), static_cast<size_t>(pptr() - pbase())));
    setp(buffer_, buffer_ + sizeof buffer_);
  }
  Stream stream_;
  char buffer_[65536];
};

}  // namespace

bool IsConsole(Stream stream) {
  auto& s = stateOf(stream);
  std::lock_guard lock(s.mutex);
  prepare(stream, s);
  return s.console;
}

void WriteAll(Stream stream, std::string_view bytes) {
  auto& s = stateOf(stream);
  std::lock_guard lock(s.mutex);
  prepare(stream, s);
  if (s.console) {
    writeConsole(s, bytes);
  } else {
    writeBytes(s.handle, bytes);
  }
}

// Windows has no signal for a reader that went away: the write fails, and that is ignored.
void IgnoreBrokenPipe() {}

void InitStandardStreams() {
  // Whatever still goes through the C runtime goes as bytes, not text: no CR LF translation,
  // and a Ctrl-Z byte piped in is not the end of the input.
  std::fflush(stdout);
  std::fflush(stderr);
  ::_setmode(_fileno(stdin), _O_BINARY);
  ::_setmode(_fileno(stdout), _O_BINARY);
  ::_setmode(_fileno(stderr), _O_BINARY);
  internal::InstallInterruptHandler();
  // Never destroyed: the streams are used until the process ends.
  static auto* out = new StandardStreamBuffer(Stream::Out);
  static auto* err = new StandardStreamBuffer(Stream::Err);
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  std::clog.rdbuf(err);
}

namespace internal {

void RestoreConsoles() {
  for (Stream stream : {Stream::Out, Stream::Err}) {
    auto& s = stateOf(stream);
    // A writer that still holds the stream keeps it; the exit must not wait for it.
    std::unique_lock lock(s.mutex, std::try_to_lock);
    if (!lock || !s.console) continue;
    if (!s.terminalSequences && s.attributes != s.defaultAttributes) {
      ::SetConsoleTextAttribute(s.handle, s.defaultAttributes);
    }
    // The console belongs to the shell that started us; leave it as we found it.
    if (s.modeChanged) ::SetConsoleMode(s.handle, s.originalMode);
  }
}

}  // namespace internal
}  // namespace vexa::platform::os
