// The HTTP transport: one request out, one answer back, behind a small interface so that the
// request core does not depend on the HTTP library (and another backend stays possible).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/http/proxy.h"
#include "platform/http/tls_trust.h"
#include "platform/result.h"

namespace vexa::platform::http {

// A request body: none, bytes in memory, or a stream read while sending.
using Body = std::variant<std::monostate, std::string, std::shared_ptr<std::istream>>;

struct Request {
  std::string method;  // "GET", "POST", ...
  std::string url;     // absolute http or https URL, already encoded
  // Sent in this order; a name may repeat.
  std::vector<std::pair<std::string, std::string>> headers;
  Body body;
};

using Headers = std::map<std::string, std::vector<std::string>>;

struct Response {
  int statusCode = 0;
  Headers headers;  // names in canonical form, values in the order received
  std::string body;
  // Set when the status line and headers arrived but the body did not arrive whole (the
  // server closed early, the time limit ended the exchange): the text says why.
  std::optional<std::string> bodyError;
};

enum class FailureKind {
  kInvalidRequest,  // refused before sending: bad URL, header value with CR/LF, ...
  kCertificate,     // the server's certificate could not be verified: untrusted, for another host, expired, revoked
  kTimeout,         // the time limit ended the exchange before an answer arrived
  kConnection,      // anything else on the way: DNS, refused, reset, TLS, protocol
  kWithdrawn,       // the request was called off (LateHeaders::Withdraw) before any of it was sent
};

struct Failure {
  FailureKind kind = FailureKind::kConnection;
  std::string message;  // e.g. Get "https://host/x": SSL certificate problem: ...
};

template <class T>
using TransportResult = std::expected<T, Failure>;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The headers of a request that become known while its connection is being made: the bearer
// token of a request whose token is still on its way. One side decides once, with Give() or
// Withdraw(); the transport waits for that decision before it sends anything.
class LateHeaders {
 public:
  // The request's whole header list, in the order it is sent.
  void Give(HeaderList headers);
  // The request is not sent: the connection made for it is closed unused.
  void Withdraw();
  // Waits for the decision: the headers, or nullopt once withdrawn.
  [[nodiscard]] std::optional<HeaderList> Wait();

 private:
  std::mutex mutex_;
  std::condition_variable decided_;
  bool decision_ = false;
  std::optional<HeaderList> headers_;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends the request and reads the whole answer. Redirects are not followed.
  [[nodiscard]] virtual TransportResult<Response> RoundTrip(const Request& request) = 0;
  // As RoundTrip, for a request whose headers `late` gives later (those of `request` are not
  // used): the connection is made at once, and the request goes out on it once the headers are
  // there. When `late` is withdrawn nothing of the request is sent and the result is a kWithdrawn
  // failure. Nothing of the exchange is traced before the decision, so that the trace keeps the
  // order in which the requests were sent. This default makes no connection beforehand.
  [[nodiscard]] virtual TransportResult<Response> RoundTripWhenReady(Request request, LateHeaders& late);
};

class Trace;

// How far one exchange has come, for a display of progress. A total is 0 while it is unknown.
struct TransferProgress {
  std::uint64_t sent = 0;
  std::uint64_t sendTotal = 0;
  std::uint64_t received = 0;
  std::uint64_t receiveTotal = 0;
  bool done = false;  // the exchange has ended, well or not: the last report of it
};
// Called often while an exchange runs (many times a second on a fast one), on the thread that
// sends; it must return quickly.
using ProgressCallback = std::function<void(const TransferProgress&)>;

// The most bytes an answer body may have once its content coding is undone (1 GiB by default),
// checked while the body arrives so that a compression bomb stops at the limit. A larger answer
// fails the exchange with a message that names the limit and `setting`, where it can be changed.
struct BodyLimit {
  std::size_t bytes = std::size_t{1} << 30;
  std::string setting;
};

struct TransportOptions {
  // One limit per exchange covering connecting, sending and receiving.
  std::chrono::milliseconds timeout{30000};
  BodyLimit maxBody{};
  bool verifyCertificates = true;
  // The authorities that HTTPS servers must lead to; nullopt: TrustFromEnvironment() at each
  // request.
  std::optional<TrustSettings> trust{};
  // Where the exchanges are traced; null: nowhere.
  std::shared_ptr<http::Trace> trace{};
  // The proxies to use; nullopt: ProxySettings::FromEnvironment() when the transport is made.
  std::optional<ProxySettings> proxy{};
  // Told how each exchange goes, and when it ends; empty: no one is told.
  ProgressCallback progress{};
};

// The libcurl transport. Each one keeps its connections open for its next request; all of them
// share the DNS answers and TLS sessions of the process. Used from two threads at once, a
// transport runs the second exchange on a connection of its own. A failure on the way through
// a proxy names the proxy (without its credentials). The library is loaded and prepared by the
// first request of the process, not when a transport is made; when it cannot be, every request
// fails with a connection failure that names it.
std::shared_ptr<Transport> NewCurlTransport(const TransportOptions& options = {});

// The registered reason phrase of a status code ("Not Found" for 404); empty when unknown.
std::string StatusText(int code);

// "content-type" -> "Content-Type": the first letter and each letter after a hyphen upper
// case, the others lower case. A name holding a character that cannot appear in a header name
// is returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

// Checks a header field before it goes on the wire: the name must be a token and the value
// must not hold CR, LF or NUL. The error names the field, never the value.
[[nodiscard]] Result<void> ValidateHeaderField(const std::string& name, const std::string& value);

}  // namespace vexa::platform::http
