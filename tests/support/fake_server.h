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
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_pki.h"

namespace vexa::testing {

using SteadyTime = std::chrono::steady_clock::time_point;

struct RecordedRequest {
  std::string method;
  std::string path;                                          // as sent, still percent-encoded
  std::string rawQuery;                                      // after "?", as sent; empty when there is none
  std::vector<std::pair<std::string, std::string>> headers;  // in order received
  std::string body;                                          // bytes after transfer decoding
  int connection = 0;                                        // number of the TCP connection it came on (1, 2, ...)
  SteadyTime arrived{};                                      // when its last byte was read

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
  // Runs on the server's thread just before the reply is sent (after `delay`).
  std::function<void()> beforeSending{};

  // A reply with a Content-Type header.
  static Reply With(int status, std::string contentType, std::string body);
  static Reply Json(int status, std::string body);
};

// What a reply held until another server had a connection saw: whether the connection came in
// time, and when the reply was sent. Written on the server's thread, read on the test's.
class HeldReply {
 public:
  // Turns `reply` into one that waits, before it is sent, until `other` has accepted a
  // connection or `patience` has passed.
  Reply Until(Reply reply, const class FakeServer& other, std::chrono::milliseconds patience);
  bool OtherConnectedFirst() const;
  SteadyTime Sent() const;

 private:
  mutable std::mutex mutex_;
  bool otherConnectedFirst_ = false;
  SteadyTime sent_{};
};

// One TCP connection as the server saw it.
struct ConnectionRecord {
  int number = 0;  // 1, 2, ... in the order accepted
  SteadyTime accepted{};
  std::size_t bytesReceived = 0;  // of HTTP, after TLS
  bool closed = false;            // the server is done with it
};

class FakeServer {
 public:
  enum class Scheme { kHttp, kHttps };

  // Without TLS support (SupportsTls()), an HTTPS server never listens.
  explicit FakeServer(Scheme scheme = Scheme::kHttp);
  // HTTPS with this certificate and key.
  explicit FakeServer(const CertificateFiles& certificate);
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
  std::vector<ConnectionRecord> Connections() const;
  // Waits until `count` connections have been accepted; false on timeout.
  bool WaitForConnections(int count, std::chrono::milliseconds timeout) const;
  // Waits until the server is done with every connection it accepted; false on timeout.
  bool WaitUntilAllClosed(std::chrono::milliseconds timeout) const;

 private:
  explicit FakeServer(const std::optional<CertificateFiles>& certificate);
  static CertificateFiles defaultCertificate();

  struct State;
  std::unique_ptr<State> state_;
};

// The PEM file of the self-signed certificate (for 127.0.0.1) that HTTPS fake servers use;
// created with the openssl tool on first use.
const std::string& FakeServerCertificateFile();

}  // namespace vexa::testing
