/*
 * Listens on a free loopback port and hands each accepted connection to a worker thread, which
 * reads one request head, records it and then refuses, tunnels or forwards it. The accept thread,
 * the workers and the owning object share one State: a mutex guards the recorded requests and the
 * worker list, and an atomic flag tells the loops to end. Those loops wait in short poll slices,
 * so the destructor can stop and join the threads without waiting for a peer to close.
 */
#include "support/recording_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace vexa::testing {
namespace {

using Clock = std::chrono::steady_clock;
// In readHead this bounds the whole wait for a head, however many bytes trickle in; in relay it
// starts again with each chunk passed on.
constexpr auto kIdleLimit = std::chrono::seconds(5);
constexpr int kPollSliceMs = 20;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // send may take only part of the data, so the loop drops what was sent and goes on. Without
    // MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and end the test process.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the end of a message head; false on close, stop or idle limit.
bool readHead(int fd, std::string& buffer, const std::atomic<bool>& stopping) {
  const auto deadline = Clock::now() + kIdleLimit;
  while (buffer.find("\r\n\r\n") == std::string::npos) {
    if (stopping || Clock::now() > deadline) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollSliceMs);
    if (ready < 0) return false;
    if (ready == 0) continue;
    char chunk[8192];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

// A connection to 127.0.0.1:<port> given as "host:port"; -1 when it cannot be made.
int connectTo(std::string_view hostPort) {
  const auto colon = hostPort.rfind(':');
  if (colon == std::string_view::npos) return -1;
  const std::string host(hostPort.substr(0, colon));
  const int port = std::atoi(std::string(hostPort.substr(colon + 1)).c_str());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Moves bytes both ways until one side closes, the proxy stops or nothing moves for a while.
// `fromTarget` edits the bytes coming back before they go on (it sees them piece by piece).
template <class Edit>
void relay(int client, int target, const std::atomic<bool>& stopping, Edit fromTarget) {
  auto deadline = Clock::now() + kIdleLimit;
  while (!stopping && Clock::now() < deadline) {
    pollfd p[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
    const int ready = ::poll(p, 2, kPollSliceMs);
    if (ready < 0) return;
    if (ready == 0) continue;
    for (int i = 0; i < 2; ++i) {
      if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char chunk[16384];
      const ssize_t n = ::recv(p[i].fd, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      std::string data(chunk, static_cast<std::size_t>(n));
      // Only the target's bytes are edited. The edit may return an empty string to hold bytes
      // back: sendAll then sends nothing and reports success, so the relay goes on.
      if (i == 1) data = fromTarget(std::move(data));
      if (!sendAll(i == 0 ? target : client, data)) return;
      deadline = Clock::now() + kIdleLimit;
    }
  }
}

const char* reasonOf(int status) {
  switch (status) {
    case 403:
      return "Forbidden";
    case 407:
      return "Proxy Authentication Required";
    case 502:
      return "Bad Gateway";
    default:
      return "Refused";
  }
}

}  // namespace

// `refuseWith`, `listenFd` and `port` are set before the accept thread starts and stay unchanged
// while threads run, so they need no lock; `mutex` covers `workers` and `requests`.
struct RecordingProxy::State {
  int refuseWith = 0;
  int listenFd = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  mutable std::mutex mutex;
  std::vector<std::thread> workers;
  std::vector<ProxiedRequest> requests;

  void AcceptLoop() {
    while (!stopping) {
      pollfd p{listenFd, POLLIN, 0};
      if (::poll(&p, 1, kPollSliceMs) <= 0) continue;
      const int fd = ::accept(listenFd, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(mutex);
      workers.emplace_back([this, fd] {
        Serve(fd);
        ::close(fd);
      });
    }
  }

  void Serve(int client) {
    std::string buffer;
    if (!readHead(client, buffer, stopping)) return;
    const auto headEnd = buffer.find("\r\n\r\n");
    const std::string head = buffer.substr(0, headEnd);
    const std::string rest = buffer.substr(headEnd + 4);
    ProxiedRequest request;
    const auto lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto sp1 = requestLine.find(' ');
    const auto sp2 = requestLine.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1) return;
    request.method = requestLine.substr(0, sp1);
    request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string forwardedHeaders;
    // `head` stops before the blank line, so its last header has no line end: find gives npos,
    // substr takes the remainder and the loop ends. A head without headers starts at npos and
    // skips the loop.
    for (std::size_t at = lineEnd; at != std::string::npos && at < head.size();) {
      const std::size_t start = at + 2;
      at = head.find("\r\n", start);
      const std::string line = head.substr(start, at == std::string::npos ? std::string::npos : at - start);
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      request.headers.emplace_back(line.substr(0, colon), value);
      const std::string name = lower(line.substr(0, colon));
      // These headers are recorded but kept from the target: they concern the hop to the proxy,
      // and a new Connection header is added below.
      if (!name.starts_with("proxy-") && name != "connection") forwardedHeaders += line + "\r\n";
    }
    {
      // Recorded before an answer is sent, so a client that has its response finds the request in
      // Requests(), even when it was refused or the target could not be reached.
      std::lock_guard lock(mutex);
      requests.push_back(request);
    }
    if (refuseWith != 0) {
      sendAll(client, "HTTP/1.1 " + std::to_string(refuseWith) + " " + reasonOf(refuseWith) +
                          "\r\nProxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n"
                          "Connection: close\r\n\r\n");
      return;
    }
    const auto badGateway = [&] { sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n"); };
    if (request.method == "CONNECT") {
      const int target = connectTo(request.target);
      if (target < 0) return badGateway();
      sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n");
      // Bytes the client sent right behind its CONNECT head, such as the start of a TLS handshake,
      // must reach the target before the relay carries later ones.
      if (rest.empty() || sendAll(target, rest)) relay(client, target, stopping, [](std::string d) { return d; });
      ::close(target);
      return;
    }
    // "http://host:port/path?query": the server gets the path and query only.
    const auto schemeEnd = request.target.find("://");
    if (schemeEnd == std::string::npos) return badGateway();
    const auto pathStart = request.target.find('/', schemeEnd + 3);
    const std::string hostPort = request.target.substr(schemeEnd + 3, pathStart - schemeEnd - 3);
    const std::string path = pathStart == std::string::npos ? "/" : request.target.substr(pathStart);
    const int target = connectTo(hostPort);
    if (target < 0) return badGateway();
    // One exchange per connection: both the server and the client are told to close.
    const std::string forwarded =
        request.method + " " + path + " HTTP/1.1\r\n" + forwardedHeaders + "Connection: close\r\n\r\n" + rest;
    bool headSeen = false;
    std::string pending;
    if (sendAll(target, forwarded)) {
      relay(client, target, stopping, [&](std::string data) {
        if (headSeen) return data;
        pending += data;
        const auto statusEnd = pending.find("\r\n");
        // The status line may arrive in pieces, so bytes are held until its end is there. For
        // "HTTP/1.1 200 OK\r\n", statusEnd is 15 and the new header goes in at 17, ahead of the
        // server's own headers.
        if (statusEnd == std::string::npos) return std::string();
        headSeen = true;
        std::string out = std::move(pending);
        out.insert(statusEnd + 2, "Connection: close\r\n");
        return out;
      });
    }
    ::close(target);
  }
};

RecordingProxy::RecordingProxy(int refuseWith) : state_(std::make_unique<State>()) {
  state_->refuseWith = refuseWith;
  state_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 in the zeroed address asks the system for a free port; getsockname then writes the
  // chosen one back into `address`.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (state_->listenFd < 0 || ::bind(state_->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state_->listenFd, 64) != 0 ||
      ::getsockname(state_->listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  state_->port = ntohs(address.sin_port);
  state_->acceptor = std::thread([s = state_.get()] { s->AcceptLoop(); });
}

RecordingProxy::~RecordingProxy() {
  state_->stopping = true;
  // Once the accept thread has ended, no worker can be added, so the swap below gets them all.
  state_->acceptor.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(state_->mutex);
    workers.swap(state_->workers);
  }
  // Joined without the lock: a worker may still need the mutex to record its request, and holding
  // it here would deadlock.
  for (auto& worker : workers) worker.join();
  ::close(state_->listenFd);
}

std::string RecordingProxy::URL() const {
  return "http://127.0.0.1:" + std::to_string(state_->port);
}

std::vector<ProxiedRequest> RecordingProxy::Requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

}  // namespace vexa::testing
