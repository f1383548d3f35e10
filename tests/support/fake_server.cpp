/*
 * Runs a small scripted HTTP/1.1 server inside the test process. One acceptor thread polls the
 * listening socket and starts a worker thread per connection; the worker parses requests, takes
 * the matching scripted reply and writes it, until the peer, the script or a stop ends the
 * connection. Connection hides whether bytes go through TLS. State holds what these threads share
 * with the test thread, its lists guarded by one mutex and its stop flag atomic. A reply has to be
 * scripted before its request arrives, since matching happens on arrival. Destruction joins the
 * threads before it reports problems.
 */
#include "support/fake_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef VEXA_TEST_TLS
#include <openssl/err.h>
#include <openssl/ssl.h>
#else
// Without the TLS library the server speaks plain HTTP only; nothing uses these then.
struct SSL;
struct SSL_CTX;
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"

namespace vexa::testing {
namespace {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
constexpr int kSendFlags = 0;
constexpr int kSocketFlags = 0;
void closeSocket(Socket s) {
  ::closesocket(s);
}
int pollOne(Socket s, int timeoutMs) {
  WSAPOLLFD p{s, POLLRDNORM, 0};
  return ::WSAPoll(&p, 1, timeoutMs);
}
// Winsock needs starting once per process before the first socket.
const bool kWinsockStarted = [] {
  WSADATA data;
  return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
// Writing to a peer that has closed returns an error here instead of raising SIGPIPE, which would
// end the test process.
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kSocketFlags = SOCK_CLOEXEC;
void closeSocket(Socket s) {
  ::close(s);
}
// Positive when the socket is ready, 0 on timeout, negative on error; ReadMore depends on telling
// the last two apart.
int pollOne(Socket s, int timeoutMs) {
  pollfd p{s, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs);
}
#endif

using Clock = std::chrono::steady_clock;
// A connection that sends nothing for this long is closed.
constexpr auto kIdleLimit = std::chrono::seconds(5);
// Upper bound on one poll, so loops waiting on a silent socket look at the stop flag about every
// 20 ms.
constexpr int kPollSliceMs = 20;

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, so bytes above 127 go through unsigned char first.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  // A blank string has no character to keep, and substr would throw on npos.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

const char* reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    default:
      return "Status";
  }
}

struct Stub {
  std::string method;
  std::string path;
  Reply reply;
  bool used = false;
};

// One accepted socket, optionally wrapped in TLS, read with a bounded wait.
class Connection {
 public:
  Connection(Socket fd, SSL* ssl, const std::atomic<bool>& stopping) : fd_(fd), ssl_(ssl), stopping_(stopping) {}
  ~Connection() {
#ifdef VEXA_TEST_TLS
    // The TLS shutdown needs the socket still open to send its closing alert, so it comes before
    // closeSocket. SSL_free leaves the socket open, because SSL_set_fd does not hand over
    // ownership.
    if (ssl_ != nullptr) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
#endif
    closeSocket(fd_);
  }

  // Reads more bytes into `buffer`; false at end of stream, on error, when stopping or after
  // the idle limit.
  bool ReadMore(std::string& buffer) {
    // Each call starts a new deadline, so the limit applies to silence between reads and not to
    // the length of a request.
    const auto deadline = Clock::now() + kIdleLimit;
    while (!stopping_) {
      // TLS may hold decrypted bytes that poll cannot see on the socket; polling first could then
      // stall on data already here.
      if (!tlsPending()) {
        const int ready = pollOne(fd_, kPollSliceMs);
        if (ready < 0) return false;
        if (ready == 0) {
          if (Clock::now() > deadline) return false;
          continue;
        }
      }
      char chunk[16384];
      const long n = ssl_ != nullptr ? tlsRead(chunk, sizeof chunk) : ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
      received_ += static_cast<std::size_t>(n);
      return true;
    }
    return false;
  }

  bool Write(std::string_view data) {
    // A send may take only part of the data, so the loop offers the rest again.
    while (!data.empty()) {
      const long n =
          ssl_ != nullptr ? tlsWrite(data) : ::send(fd_, data.data(), static_cast<int>(data.size()), kSendFlags);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  std::size_t Received() const {
    return received_;
  }

 private:
#ifdef VEXA_TEST_TLS
  bool tlsPending() const {
    return ssl_ != nullptr && SSL_pending(ssl_) > 0;
  }
  long tlsRead(char* chunk, int size) {
    return SSL_read(ssl_, chunk, size);
  }
  long tlsWrite(std::string_view data) {
    return SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
  }
#else
  bool tlsPending() const {
    return false;
  }
  long tlsRead(char*, int) {
    return -1;
  }
  long tlsWrite(std::string_view) {
    return -1;
  }
#endif
  Socket fd_;
  SSL* ssl_;
  const std::atomic<bool>& stopping_;
  std::size_t received_ = 0;
};

// Reads one request from `conn`; `buffer` keeps bytes that belong to the next one.
std::optional<RecordedRequest> readRequest(Connection& conn, std::string& buffer) {
  std::size_t headEnd;
  while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (!conn.ReadMore(buffer)) return std::nullopt;
  }
  RecordedRequest request;
  const std::string head = buffer.substr(0, headEnd);
  buffer.erase(0, headEnd + 4);
  std::size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, the target is the 6 characters between
  // them, the path "/a" and the raw query "x=1".
  const auto sp1 = requestLine.find(' ');
  const auto sp2 = requestLine.rfind(' ');
  // With no space, or just one, there is no target; Serve then drops the connection and the
  // request is not recorded.
  if (sp1 == std::string::npos || sp2 == sp1) return std::nullopt;
  request.method = requestLine.substr(0, sp1);
  const std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  const auto question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string::npos) request.rawQuery = target.substr(question + 1);
  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
  }
  // A client that sent Expect may hold back its body until it sees this interim reply, so it goes
  // out before the body is read.
  if (request.HasHeader("Expect")) conn.Write("HTTP/1.1 100 Continue\r\n\r\n");
  if (equalsIgnoreCase(request.Header("Transfer-Encoding"), "chunked")) {
    while (true) {
      std::size_t sizeEnd;
      while ((sizeEnd = buffer.find("\r\n")) == std::string::npos) {
        if (!conn.ReadMore(buffer)) return std::nullopt;
      }
      // The size is hexadecimal: "1a" gives 26. With sizeEnd at 2, the buffer then needs 2 + 2 +
      // 26 + 2 = 32 bytes, counting the line breaks after the size and after the data.
      const std::size_t size = std::strtoul(buffer.substr(0, sizeEnd).c_str(), nullptr, 16);
      while (buffer.size() < sizeEnd + 2 + size + 2) {
        if (!conn.ReadMore(buffer)) return std::nullopt;
      }
      request.body.append(buffer, sizeEnd + 2, size);
      buffer.erase(0, sizeEnd + 2 + size + 2);
      if (size == 0) break;  // no trailers are sent by our clients
    }
  } else if (request.HasHeader("Content-Length")) {
    const std::size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    while (buffer.size() < length) {
      if (!conn.ReadMore(buffer)) return std::nullopt;
    }
    request.body = buffer.substr(0, length);
    buffer.erase(0, length);
  }
  return request;
}

std::string responseHead(const Reply& reply) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\n";
  bool hasLength = false;
  for (const auto& [name, value] : reply.headers) {
    head += name + ": " + value + "\r\n";
    // A scripted Content-Length replaces the computed one, so a test can announce a length that
    // differs from the body.
    if (equalsIgnoreCase(name, "Content-Length")) hasLength = true;
  }
  if (!hasLength) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  head += "\r\n";
  return head;
}

}  // namespace

// The mutex guards the lists and the connection count. Scheme, socket, port and TLS context are
// set before the acceptor starts and stay fixed while threads run, so they are read without it.
// Threads keep a pointer to this object and must be joined before it goes.
struct FakeServer::State {
  Scheme scheme = Scheme::kHttp;
  Socket listenFd = kNoSocket;
  int port = 0;
  SSL_CTX* tls = nullptr;
  std::atomic<bool> stopping{false};
  std::thread acceptor;

  mutable std::mutex mutex;
  std::condition_variable stopSignal;
  // Signalled when a record is added and when one is marked closed; both wait methods sleep on it.
  mutable std::condition_variable connectionsChanged;
  std::vector<ConnectionRecord> connectionRecords;
  std::vector<std::thread> workers;
  std::vector<Stub> stubs;
  std::vector<RecordedRequest> requests;
  std::vector<std::string> problems;
  int connections = 0;

  void AcceptLoop() {
    while (!stopping) {
      if (pollOne(listenFd, kPollSliceMs) <= 0) continue;
      const Socket fd = ::accept(listenFd, nullptr, nullptr);
      if (fd == kNoSocket) continue;
      std::lock_guard<std::mutex> lock(mutex);
      // Numbers start at 1 and records are never removed, so connection n sits at index n - 1,
      // which Closed depends on. The record is in place before its worker starts.
      const int number = ++connections;
      connectionRecords.push_back(ConnectionRecord{.number = number, .accepted = Clock::now()});
      connectionsChanged.notify_all();
      workers.emplace_back([this, fd, number] { Serve(fd, number); });
    }
  }

  void Closed(int number, std::size_t received) {
    std::lock_guard<std::mutex> lock(mutex);
    ConnectionRecord& record = connectionRecords[static_cast<std::size_t>(number - 1)];
    record.bytesReceived = received;
    record.closed = true;
    connectionsChanged.notify_all();
  }

  // Handles one connection from handshake to close, its requests in sequence. The order of the
  // locals matters: the guard is declared before the connection, so it is destroyed after it and
  // marks the record closed only once the socket is closed.
  void Serve(Socket fd, int number) {
    std::size_t received = 0;
    // Whichever way the connection ends, the record says so.
    struct Done {
      State* state;
      int number;
      const std::size_t& received;
      ~Done() { state->Closed(number, received); }
    } done{this, number, received};
    SSL* ssl = nullptr;
#ifdef VEXA_TEST_TLS
    if (tls != nullptr) {
      // Bounds the handshake: a client that gives up mid-way must not hold the thread.
      timeval limit{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      ssl = SSL_new(tls);
      SSL_set_fd(ssl, fd);
      // No Connection owns the socket and TLS object yet, so a failed handshake releases them by
      // hand; the record then shows 0 bytes.
      if (SSL_accept(ssl) <= 0) {
        ERR_clear_error();
        SSL_free(ssl);
        closeSocket(fd);
        return;
      }
    }
#endif
    Connection conn(fd, ssl, stopping);
    std::string buffer;
    while (!stopping) {
      auto request = readRequest(conn, buffer);
      // Copied before the result is checked, so bytes of an incomplete last request are counted
      // too.
      received = conn.Received();
      if (!request) return;
      request->connection = number;
      request->arrived = Clock::now();
      Reply reply = Answer(*request);
      // The wait releases the mutex, so other connections are still served during the delay.
      if (reply.delay.count() > 0) {
        std::unique_lock<std::mutex> lock(mutex);
        stopSignal.wait_for(lock, reply.delay, [this] { return stopping.load(); });
      }
      if (reply.closeWithoutReply) return;
      // Runs with no lock held, so the callback may block or query a server without holding up
      // other workers.
      if (reply.beforeSending) reply.beforeSending();
      std::string bytes = responseHead(reply);
      // Without a scripted length, a 10-byte body with cutAfter 4 announces 10 bytes, sends 4 and
      // closes. A cut beyond the end sends the whole body and still closes.
      if (reply.cutAfter) {
        bytes.append(reply.body, 0, std::min(*reply.cutAfter, reply.body.size()));
        conn.Write(bytes);
        return;
      }
      bytes += reply.body;
      if (!conn.Write(bytes)) return;
      if (equalsIgnoreCase(request->Header("Connection"), "close")) return;
    }
  }

  // Records the request, then spends the first unused stub with the same method and path. With two
  // replies scripted for GET /a, a third such request gets the 404 and is noted as a problem.
  // Lookup and marking share one lock, so two connections cannot take the same stub.
  Reply Answer(const RecordedRequest& request) {
    std::lock_guard<std::mutex> lock(mutex);
    requests.push_back(request);
    for (Stub& stub : stubs) {
      if (!stub.used && stub.method == request.method && stub.path == request.path) {
        stub.used = true;
        return stub.reply;
      }
    }
    problems.push_back("unmatched request: " + request.method + " " + request.path);
    return Reply::With(404, "text/plain", "no reply scripted");
  }
};

std::vector<std::string> RecordedRequest::HeaderValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (equalsIgnoreCase(key, name)) values.push_back(value);
  }
  return values;
}

// An absent header and one with an empty value look the same here; HasHeader tells them apart.
std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoreCase(key, name)) return value;
  }
  return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  return !HeaderValues(name).empty();
}

Reply Reply::With(int status, std::string contentType, std::string body) {
  Reply reply;
  reply.status = status;
  if (!contentType.empty()) reply.headers.emplace_back("Content-Type", std::move(contentType));
  reply.body = std::move(body);
  return reply;
}

Reply Reply::Json(int status, std::string body) {
  return With(status, "application/json", std::move(body));
}

#ifdef VEXA_TEST_TLS
bool FakeServer::SupportsTls() {
  return true;
}

const std::string& FakeServerCertificateFile() {
  static TempDir* dir = new TempDir();  // lives as long as the process
  // Initialised once even when several threads ask; if the tool fails, the exception leaves it
  // uninitialised and the next call tries again.
  static const std::string path = [] {
    const std::string cert = dir->Path() + "/cert.pem";
    const std::string key = dir->Path() + "/key.pem";
    ProcessOptions options;
    options.env["PATH"] = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    // -nodes leaves the key unencrypted so it loads without a passphrase, and the IP entry matches
    // the host in URL(), which verifying clients compare.
    options.args = {"req",
                    "-x509",
                    "-newkey",
                    "ec",
                    "-pkeyopt",
                    "ec_paramgen_curve:prime256v1",
                    "-nodes",
                    "-keyout",
                    key,
                    "-out",
                    cert,
                    "-days",
                    "2",
                    "-subj",
                    "/CN=127.0.0.1",
                    "-addext",
                    "subjectAltName=IP:127.0.0.1"};
    const ProcessResult result = RunProcess("/usr/bin/openssl", options);
    if (result.status != 0) throw std::runtime_error("openssl failed: " + result.err);
    return cert;
  }();
  return path;
}

#else
bool FakeServer::SupportsTls() {
  return false;
}
#endif

FakeServer::FakeServer(Scheme scheme)
    : FakeServer(scheme == Scheme::kHttps ? std::optional<CertificateFiles>(defaultCertificate())
                                          : std::optional<CertificateFiles>()) {}

FakeServer::FakeServer(const CertificateFiles& certificate) : FakeServer(std::optional(certificate)) {}

CertificateFiles FakeServer::defaultCertificate() {
#ifdef VEXA_TEST_TLS
  const std::string cert = FakeServerCertificateFile();
  // Swaps the file name, as in /x/cert.pem to /x/key.pem, so both names must match those used when
  // the pair was created.
  return CertificateFiles{cert, cert.substr(0, cert.rfind('/')) + "/key.pem"};
#else
  // Empty paths still fill the optional, so the server is marked HTTPS and its constructor returns
  // before listening.
  return {};
#endif
}

FakeServer::FakeServer(const std::optional<CertificateFiles>& certificate) : state_(std::make_unique<State>()) {
  state_->scheme = certificate ? Scheme::kHttps : Scheme::kHttp;
#ifndef VEXA_TEST_TLS
  // Never listens: the tests that need HTTPS check SupportsTls() and skip.
  if (certificate) return;
#else
  if (certificate) {
    state_->tls = SSL_CTX_new(TLS_server_method());
    if (state_->tls == nullptr || SSL_CTX_use_certificate_chain_file(state_->tls, certificate->cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(state_->tls, certificate->key.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("cannot set up TLS for the fake server");
    }
  }
#endif
  state_->listenFd = ::socket(AF_INET, SOCK_STREAM | kSocketFlags, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname then overwrites the address with the one
  // chosen.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (state_->listenFd == kNoSocket ||
      ::bind(state_->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state_->listenFd, 64) != 0 ||
      ::getsockname(state_->listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  state_->port = ntohs(address.sin_port);
  // Started last, once the port and TLS context are set. Clients can connect before this thread
  // runs, because the listen queue holds them.
  state_->acceptor = std::thread([s = state_.get()] { s->AcceptLoop(); });
}

FakeServer::~FakeServer() {
  {
    // The flag is set under the mutex so that a worker between testing it and falling asleep
    // cannot miss the notification.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  state_->stopSignal.notify_all();
  // Once the acceptor has ended, no worker can be added. It is not joinable when the server never
  // listened.
  if (state_->acceptor.joinable()) state_->acceptor.join();
  // The workers are moved out and joined without the mutex, since they need it themselves in
  // Answer and Closed.
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    workers.swap(state_->workers);
  }
  for (auto& worker : workers) worker.join();
  if (state_->listenFd == kNoSocket) return;  // never served, so nothing to report
  closeSocket(state_->listenFd);
#ifdef VEXA_TEST_TLS
  if (state_->tls != nullptr) SSL_CTX_free(state_->tls);
#endif
  for (const std::string& problem : TakeProblems()) ADD_FAILURE() << "fake server: " << problem;
}

FakeServer& FakeServer::On(std::string method, std::string path, Reply reply) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->stubs.push_back(Stub{std::move(method), std::move(path), std::move(reply), false});
  return *this;
}

std::string FakeServer::URL() const {
  return std::string(state_->scheme == Scheme::kHttps ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(state_->port);
}

std::vector<RecordedRequest> FakeServer::Requests() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests;
}

RecordedRequest FakeServer::OnlyRequest() const {
  auto all = Requests();
  if (all.size() != 1) {
    // ADD_FAILURE lets the test go on, so the first request or an empty one is still returned.
    ADD_FAILURE() << "expected exactly one request, got " << all.size();
    return all.empty() ? RecordedRequest{} : all.front();
  }
  return all.front();
}

// The callback keeps this object and `other` by reference, so both must outlive its last run. When
// patience runs out the reply is sent anyway and the recorded result is false.
Reply HeldReply::Until(Reply reply, const FakeServer& other, std::chrono::milliseconds patience) {
  reply.beforeSending = [this, &other, patience] {
    const bool connected = other.WaitForConnections(1, patience);
    std::lock_guard<std::mutex> lock(mutex_);
    otherConnectedFirst_ = connected;
    sent_ = Clock::now();
  };
  return reply;
}

bool HeldReply::OtherConnectedFirst() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return otherConnectedFirst_;
}

SteadyTime HeldReply::Sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

std::vector<ConnectionRecord> FakeServer::Connections() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->connectionRecords;
}

// Counts connections ever accepted, closed ones included.
bool FakeServer::WaitForConnections(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->connectionsChanged.wait_for(
      lock, timeout, [&] { return static_cast<int>(state_->connectionRecords.size()) >= count; });
}

// True at once when nothing has been accepted yet, so wait for a connection first if one is
// expected.
bool FakeServer::WaitUntilAllClosed(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->connectionsChanged.wait_for(lock, timeout, [&] {
    return std::all_of(state_->connectionRecords.begin(), state_->connectionRecords.end(),
                       [](const ConnectionRecord& record) { return record.closed; });
  });
}

// Marks unused replies as used so they are reported once; from then on they no longer match, and a
// late request for one gets the 404.
std::vector<std::string> FakeServer::TakeProblems() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<std::string> problems;
  problems.swap(state_->problems);
  for (Stub& stub : state_->stubs) {
    if (!stub.used) {
      problems.push_back("reply never used: " + stub.method + " " + stub.path);
      stub.used = true;
    }
  }
  return problems;
}

}  // namespace vexa::testing
