// The trace of a run's HTTP exchanges: each request as it is sent and each answer as it
// arrives, written as text to a sink (standard error or a file), with credentials hidden.
//
//   REQUEST: [2024-05-01T10:20:30.123Z]
//   POST https://iam.example/identity/token
//   Content-Type: application/x-www-form-urlencoded
//
//   apikey=[PRIVATE DATA HIDDEN]&grant_type=...
//
//   RESPONSE: [2024-05-01T10:20:30.301Z] Elapsed: 178ms
//   HTTP/1.1 200 OK
//   ...
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/redact.h"
#include "platform/result.h"

namespace vexa::platform::http {

struct Request;

// Bodies longer than this are cut in the trace, with a note of their full size.
inline constexpr std::size_t kTraceBodyLimit = 64 * 1024;

// Where trace text goes; each call carries one whole block.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void Write(std::string_view text) = 0;
  // A console gets the service's texts with their control characters escaped; a file or pipe
  // gets the exact bytes.
  virtual bool IsConsole() const { return false; }
};

class Trace {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;
  using Started = std::chrono::steady_clock::time_point;

  // An empty clock reads the system time.
  explicit Trace(std::shared_ptr<TraceSink> sink, WallClock clock = {});

  // What arrived of an answer, in the order received.
  struct Answer {
    std::string statusLine;  // "HTTP/1.1 200 OK"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string_view body;
    std::optional<std::string> bodyError;  // why the body did not arrive whole
  };

  // Writes the request about to be sent; `proxy` is the proxy it goes through ("" for none),
  // already fit to be shown. Returns the moment to measure the answer from.
  Started Request(const http::Request& request, std::string_view proxy);
  void Response(Started started, const Answer& answer);
  // The exchange ended without an answer.
  void Failure(Started started, std::string_view message);
  // A remark about the run's settings, written the first time it is made.
  void NoteOnce(std::string_view text);

 private:
  std::string header(std::string_view title) const;
  std::string body(std::string_view contentType, std::string_view bytes);
  void write(std::string text);

  std::shared_ptr<TraceSink> sink_;
  WallClock clock_;
  std::mutex mutex_;  // a background token refresh may trace beside the main thread
  Redactor redactor_;
  std::vector<std::string> noted_;
};

// The trace that a trace setting asks for: "true" (in any case) writes to standard error;
// "false" (in any case) or an empty setting asks for none (null); any other text is the path
// of a file that the trace is appended to, created with permission 0600. A file that cannot
// be written is an error.
[[nodiscard]] Result<std::shared_ptr<Trace>> OpenTrace(const std::string& setting);

// A sink that collects the text (tests, and callers that print it themselves).
class StringTraceSink : public TraceSink {
 public:
  void Write(std::string_view text) override {
    std::lock_guard lock(mutex_);
    text_ += text;
  }
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace vexa::platform::http
