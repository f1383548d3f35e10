// A recording HTTP/1.1 server on 127.0.0.1 for wire tests, plain or over TLS.
//
// Replies are scripted per method and path; each scripted reply answers one request, in the
// order scripted. Every request is recorded exactly as it arrived (raw path and query, headers
// in order with repeats, body bytes). A request that matches no reply and a reply that was
// never used are problems: the destructor reports them as test failures unless a test took
// them with TakeProblems().
//
// The server speaks the protocol itself rather than through an HTTP server library because
// tests must see the raw bytes of every body (libraries parse multipart bodies away) and must
// be able to misbehave: close without answering, cut a body short, stall.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa::testing {

struct RecordedRequest {
  std::string method;
  std::string path;                                          // as sent, still percent-encoded
  std::string rawQuery;                                      // after "?", as sent; empty when there is none
  std::vector<std::pair<std::string, std::string>> headers;  // in order received
  std::string body;                                          // bytes after transfer decoding
  int connection = 0;                                        // number of the TCP connection it came on (1, 2, ...)

  // All values of a header, name compared without regard to case.
  std::vector<std::string> HeaderValues(std::string_view name) const;
  // The first value, or "" when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Waits this long before answering; a stopping server ends the wait at once.
  std::chrono::milliseconds delay{0};
  // Announces the whole body's length but sends only this many bytes, then closes.
  std::optional<std::size_t> cutAfter;
  // Closes the connection without sending anything.
  bool closeWithoutReply = false;

  // A reply with a Content-Type header.
  static Reply With(int status, std::string contentType, std::string body);
  static Reply Json(int status, std::string body);
};

class FakeServer {
 public:
  enum class Scheme { kHttp, kHttps };

  // Without TLS support (SupportsTls()), an HTTPS server never listens.
  explicit FakeServer(Scheme scheme = Scheme::kHttp);
  // Whether this build's server can speak HTTPS (the Windows test build has no TLS library).
  static bool SupportsTls();
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  // Scripts one reply for `method` and `path` (the raw path, without query).
  FakeServer& On(std::string method, std::string path, Reply reply);

  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
  std::string URL() const;
  std::vector<RecordedRequest> Requests() const;
  // The only request; a test failure when there was not exactly one.
  RecordedRequest OnlyRequest() const;
  // Unmatched requests and unused replies so far; they are then no longer reported.
  std::vector<std::string> TakeProblems();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The PEM file of the self-signed certificate (for 127.0.0.1) that HTTPS fake servers use;
// created with the openssl tool on first use.
const std::string& FakeServerCertificateFile();

}  // namespace vexa::testing
