/*
 * Turns HTTP exchanges into blocks of text and hands them to a sink that OpenTrace chooses.
 * Request writes its block and returns a steady-clock moment, which the caller passes to Response
 * or Failure to get the elapsed time. The public writers hold mutex_ while they build and write a
 * block, so blocks from different threads do not mix. URLs, header values and text bodies pass
 * through redactor_ first, while multipart and binary bodies are normally replaced by a summary.
 */
#include "platform/http/trace.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "platform/http/composed_body.h"
#include "platform/http/transport.h"
#include "platform/os/append_file.h"
#include "platform/os/console.h"
#include "platform/os/escape_controls.h"
#include "platform/text/text.h"

namespace vexa::platform::http {
namespace {

// "2024-05-01T10:20:30.123Z": UTC, so that traces from different machines line up.
std::string timestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // floor rounds towards the past, so the time of day left after taking off the day is not
  // negative, even before 1970.
  const auto ms = floor<milliseconds>(when);
  const auto day = floor<days>(ms);
  const year_month_day date{day};
  const hh_mm_ss time{ms - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return text;
}

// Header names are compared without regard to case; the first Content-Type wins, and without one
// the result is empty.
template <class Headers>
std::string contentTypeOf(const Headers& headers) {
  for (const auto& [name, value] : headers) {
    if (text::ToLower(name) == "content-type") return value;
  }
  return {};
}

// The value of a parameter of a header value: boundary in `multipart/form-data; boundary=x`.
std::string parameter(std::string_view value, std::string_view name) {
  // The lowered copy serves the search alone. Its offsets are used on `value`, so both must have
  // the same length, and the result keeps its case, which matters for a boundary. `name` must be
  // given in lower case.
  const std::string text = text::ToLower(value);
  std::size_t at = 0;
  while ((at = text.find(';', at)) != std::string::npos) {
    ++at;
    while (at < text.size() && text[at] == ' ') ++at;
    // The second compare runs only after the first matched, which keeps its position inside the
    // text. The "=" test tells "filename" from "filename*".
    if (text.compare(at, name.size(), name) != 0 || text.compare(at + name.size(), 1, "=") != 0) continue;
    std::string_view found = value.substr(at + name.size() + 1);
    if (found.starts_with('"')) {
      found.remove_prefix(1);
      return std::string(found.substr(0, found.find('"')));
    }
    return std::string(found.substr(0, found.find_first_of("; ")));
  }
  return {};
}

// The parts of a multipart body by name, file name, type and size; nullopt when the body does
// not parse as one. `body` may leave out streamed pieces: `streamed` then gives, for each, its
// offset in `body` and its size, which count as part of the part they stand in.
using Streamed = std::vector<std::pair<std::size_t, std::uint64_t>>;
// Walks from delimiter to delimiter: the text up to the first blank line is the part's head, and
// what follows, up to the next CRLF and delimiter, is its content. Part contents are never copied
// into the summary. A part without a blank line or a following delimiter gives nullopt.
std::optional<std::string> multipartSummary(std::string_view contentType, std::string_view body,
                                            const Streamed& streamed = {}) {
  const std::string boundary = parameter(contentType, "boundary");
  if (boundary.empty()) return std::nullopt;
  const std::string delimiter = "--" + boundary;
  std::string lines;
  int parts = 0;
  std::size_t at = body.find(delimiter);
  while (at != std::string_view::npos) {
    at += delimiter.size();
    // Two hyphens right after the delimiter mark the end of the multipart body.
    if (body.compare(at, 2, "--") == 0) break;
    const std::size_t headStart = at + 2;  // after CRLF
    const std::size_t headEnd = body.find("\r\n\r\n", headStart);
    if (headEnd == std::string_view::npos) return std::nullopt;
    const std::size_t contentStart = headEnd + 4;
    const std::size_t next = body.find("\r\n" + delimiter, contentStart);
    if (next == std::string_view::npos) return std::nullopt;
    std::string name, fileName, type;
    const std::string_view head = body.substr(headStart, headEnd - headStart);
    std::size_t lineStart = 0;
    while (lineStart <= head.size()) {
      // On the last line find gives npos, which min turns into the end of the head; lineStart then
      // passes that end and the loop stops.
      const std::size_t lineEnd = std::min(head.find("\r\n", lineStart), head.size());
      const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
      const std::string key = text::ToLower(line.substr(0, line.find(':')));
      const std::string_view value =
          line.find(':') == std::string_view::npos ? std::string_view() : line.substr(line.find(':') + 1);
      if (key == "content-disposition") {
        name = parameter(value, "name");
        fileName = parameter(value, "filename");
      } else if (key == "content-type") {
        type = std::string(value.substr(
            value.find_first_not_of(' ') == std::string_view::npos ? value.size() : value.find_first_not_of(' ')));
      }
      lineStart = lineEnd + 2;
    }
    ++parts;
    lines += "  part \"" + name + "\"";
    if (!fileName.empty()) lines += ", file \"" + fileName + "\"";
    if (!type.empty()) lines += ", type " + type;
    std::uint64_t size = next - contentStart;
    for (const auto& [offset, length] : streamed) {
      // Both ends count, because a part whose whole content is streamed is empty in `body`. With
      // contentStart and next both 120 and a streamed piece of 5000 bytes at offset 120, the size
      // is 0 + 5000.
      if (offset >= contentStart && offset <= next) size += length;
    }
    lines += ", " + std::to_string(size) + " bytes\n";
    // Steps over the CRLF onto the delimiter, which the top of the loop expects at this position.
    at = next + 2;
  }
  std::uint64_t total = body.size();
  for (const auto& piece : streamed) total += piece.second;
  return "[multipart body of " + std::to_string(total) + " bytes in " + std::to_string(parts) +
         (parts == 1 ? " part]\n" : " parts]\n") + lines;
}

// Goes by the media type without its parameters, then by a NUL byte. The NUL search stops at
// kTraceBodyLimit, so a huge text body is not scanned whole.
bool isBinary(std::string_view contentType, std::string_view body) {
  const std::string type = text::ToLower(contentType.substr(0, contentType.find(';')));
  for (const char* prefix : {"image/", "audio/", "video/", "application/octet-stream", "application/zip",
                             "application/gzip", "application/x-gzip", "application/pdf"}) {
    if (type.starts_with(prefix)) return true;
  }
  return body.substr(0, kTraceBodyLimit).find('\0') != std::string_view::npos;
}

class StderrSink final : public TraceSink {
 public:
  void Write(std::string_view text) override { os::WriteAll(os::Stream::Err, text); }
  bool IsConsole() const override { return console_; }

 private:
  // Asked once, when the sink is made; Trace::write uses the answer for each block.
  bool console_ = os::IsConsole(os::Stream::Err);
};

// Keeps the path rather than an open file, and appends each block by itself. IsConsole stays
// false, so control characters reach the file unescaped.
class FileSink final : public TraceSink {
 public:
  explicit FileSink(std::string path) : path_(std::move(path)) {}
  // A failed write loses trace text only; the run goes on.
  void Write(std::string_view text) override { (void)os::AppendFile(path_, text, 0600); }

 private:
  std::string path_;
};

}  // namespace

// The sink must not be null, since write() uses it without a check.
Trace::Trace(std::shared_ptr<TraceSink> sink, WallClock clock) : sink_(std::move(sink)), clock_(std::move(clock)) {}

// Callers hold mutex_ here, so the clock function must not call back into the same Trace.
std::string Trace::header(std::string_view title) const {
  const auto now = clock_ ? clock_() : std::chrono::system_clock::now();
  return std::string(title) + ": [" + timestamp(now) + "]";
}

// Tries the forms in order: nothing for an empty body, a multipart summary, a binary note, and
// last the redacted text. A multipart body that does not parse falls through to the later forms.
std::string Trace::body(std::string_view contentType, std::string_view bytes) {
  if (bytes.empty()) return {};
  if (text::ToLower(contentType).starts_with("multipart/")) {
    if (auto summary = multipartSummary(contentType, bytes)) return *summary;
  }
  if (isBinary(contentType, bytes)) return "[binary body of " + std::to_string(bytes.size()) + " bytes]\n";
  const bool form = text::ToLower(contentType).starts_with("application/x-www-form-urlencoded");
  // Redacted before it is cut, so that a secret lying across the limit is still whole when the
  // redactor looks for it.
  std::string text = redactor_.Body(bytes, form);
  if (text.size() > kTraceBodyLimit) {
    // text[cut] is the first byte dropped. If a three-byte character starts at 65535, the byte at
    // 65536 is a continuation byte, so cut moves back to 65535 and the whole character goes.
    std::size_t cut = kTraceBodyLimit;
    // Never in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text +=
        "\n[body cut: the first " + std::to_string(cut) + " bytes of " + std::to_string(bytes.size()) + " are shown]";
  }
  if (!text.ends_with('\n')) text += '\n';
  return text;
}

void Trace::NoteOnce(std::string_view text) {
  std::lock_guard lock(mutex_);
  // Looked up and recorded under one lock, so two threads making the same remark write it once.
  // The text must match exactly.
  if (std::find(noted_.begin(), noted_.end(), text) != noted_.end()) return;
  noted_.emplace_back(text);
  write(header("NOTE") + " " + std::string(text) + "\n\n");
}

// The parameter type is written http::Request because inside the class Request means this method.
// A request without a body matches neither branch below and ends after its headers.
Trace::Started Trace::Request(const http::Request& request, std::string_view proxy) {
  std::lock_guard lock(mutex_);
  std::string text = header("REQUEST");
  if (!proxy.empty()) text += " via proxy " + std::string(proxy);
  text += "\n" + request.method + " " + redactor_.Url(request.url) + "\n";
  for (const auto& [name, value] : request.headers) text += name + ": " + redactor_.Header(name, value) + "\n";
  text += "\n";
  if (const auto* bytes = std::get_if<std::string>(&request.body)) {
    const std::string shown = body(contentTypeOf(request.headers), *bytes);
    if (!shown.empty()) text += shown + "\n";
  } else if (const auto* stream = std::get_if<std::shared_ptr<std::istream>>(&request.body);
             stream != nullptr && *stream) {
    // A multipart form whose files are read while sending is described as if it were in memory.
    std::optional<std::string> summary;
    // The stream is not read here, since that would use up what is still to be sent; a
    // ComposedBody can give an outline of its form instead.
    const auto* composed = dynamic_cast<const ComposedBody*>(stream->get());
    const std::string contentType = contentTypeOf(request.headers);
    if (composed != nullptr && text::ToLower(contentType).starts_with("multipart/")) {
      if (const auto outline = composed->GetOutline()) {
        summary = multipartSummary(contentType, outline->text, outline->streamed);
      }
    }
    text += summary ? *summary + "\n" : "[body read from a stream while sending; not shown]\n\n";
  }
  write(std::move(text));
  // Taken after the block is written, so the time spent on tracing does not count as waiting for
  // the answer.
  return std::chrono::steady_clock::now();
}

void Trace::Response(Started started, const Answer& answer) {
  // Measured before taking the lock, so waiting for another thread's block is not counted.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::lock_guard lock(mutex_);
  std::string text = header("RESPONSE") + " Elapsed: " + std::to_string(elapsed.count()) + "ms\n";
  text += answer.statusLine + "\n";
  for (const auto& [name, value] : answer.headers) text += name + ": " + redactor_.Header(name, value) + "\n";
  text += "\n";
  const std::string shown = body(contentTypeOf(answer.headers), answer.body);
  if (!shown.empty()) text += shown;
  if (answer.bodyError) text += "[the body did not arrive whole: " + redactor_.Scrub(*answer.bodyError) + "]\n";
  // With neither a body nor an error, the empty line after the headers already closes the block.
  if (!shown.empty() || answer.bodyError) text += "\n";
  write(std::move(text));
}

// Uses the RESPONSE heading too, so a request that got no answer still has a closing block with
// its elapsed time.
void Trace::Failure(Started started, std::string_view message) {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::lock_guard lock(mutex_);
  write(header("RESPONSE") + " Elapsed: " + std::to_string(elapsed.count()) +
        "ms\nNo answer: " + redactor_.Scrub(std::string(message)) + "\n\n");
}

// Called with mutex_ held, and passes the whole block to the sink in one call.
void Trace::write(std::string text) {
  // The trace's own text holds no control characters but line feeds; the rest came from the
  // user's data or the service.
  sink_->Write(sink_->IsConsole() ? os::EscapeControls(text) : text);
}

Result<std::shared_ptr<Trace>> OpenTrace(const std::string& setting) {
  const std::string value = text::ToLower(setting);
  if (value.empty() || value == "false") return std::shared_ptr<Trace>();
  if (value == "true") return std::make_shared<Trace>(std::make_shared<StderrSink>());
  // Appending nothing tests the path, so a file that cannot be written is reported here; FileSink
  // ignores later failures. The path is `setting`, not the lowered `value`, because case can
  // matter in file names.
  if (auto ok = os::AppendFile(setting, "", 0600); !ok) return Fail(ok.error().message);
  return std::make_shared<Trace>(std::make_shared<FileSink>(setting));
}

}  // namespace vexa::platform::http
