// zantic-answer-server: a loopback service for the end-to-end benchmark. It answers the token
// request and analysis requests with generated answers of chosen sizes, held in memory and
// sent in big writes, so that the server is never what a run waits for. The size comes from
// the first path segment: POST /5mb/api/v1/analyze gets the 5 MB answer. Listens on
// 127.0.0.1 only, prints its port on the first line, and stops by itself after --seconds.
// With --bombs it also serves hostile answers: gzip bodies that inflate to 256 MiB (/bomb256/)
// and to 1088 MiB (/bomb1088/, past the default limit of 1 GiB), and a body that announces
// 2 GiB and never comes (/oversize/).
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include <zlib.h>

namespace {

constexpr const char* kSemanticTypes[] = {"neop", "dsyn", "sosy", "phsu", "topp", "bpoc", "fndg", "diap"};
constexpr const char* kTerms[] = {"lung cancer",          "chemotherapy",  "shortness of breath", "chest pain",
                                  "metastatic carcinoma", "hypertension",  "type 2 diabetes",     "radiotherapy",
                                  "pleural effusion",     "adenocarcinoma"};

// An analysis answer of about `bytes` bytes: one document whose concepts carry the members a
// real answer has (about 490 bytes each, so 20 MB holds about 40,000 of them).
std::string makeAnswer(std::size_t bytes) {
  std::string out = R"({"unstructured":[{"data":{"concepts":[)";
  std::size_t offset = 0;
  char item[1024];
  for (int i = 0; out.size() + 64 < bytes; ++i) {
    const char* term = kTerms[i % std::size(kTerms)];
    const char* type = kSemanticTypes[(i * 7 + i / 3) % std::size(kSemanticTypes)];
    const std::size_t begin = offset;
    const std::size_t end = begin + std::strlen(term);
    offset = end + 2 + static_cast<std::size_t>(i % 5);
    const int n = std::snprintf(item, sizeof item,
                                R"j(%s{"cui":"C%07d","preferredName":"%s (finding %d)","semanticType":"%s",)j"
                                R"j("source":"umls","sourceVersion":"2023AA","type":"umls.%s","begin":%zu,"end":%zu,)j"
                                R"j("coveredText":"%s","negated":%s,"hypothetical":false,"uid":%d,)j"
                                R"j("vocabs":"MTH,NCI,SNOMEDCT_US,MSH,CHV,LNC","snomedConceptId":"%d",)j"
                                R"j("icd10Code":"C%02d.%d","nciCode":"C%d","meshId":"M%07d",)j"
                                R"j("disambiguationData":{"validity":"%s"},"insightModelData":{"diagnosis":{"usage":)j"
                                R"j({"explicitScore":0.%03d,"patientReportedScore":0.0%d,"discussedScore":0.%02d}}}})j",
                                i == 0 ? "" : ",", 20000 + i % 900000, term, i, type, type, begin, end, term,
                                i % 9 == 0 ? "true" : "false", i + 2, 254637007 + i, i % 100, i % 10, 2000 + i,
                                68000 + i, i % 4 == 0 ? "NO_DECISION" : "VALID", i % 1000, i % 10, i % 100);
    out.append(item, static_cast<std::size_t>(n));
  }
  out += R"(]}}]})";
  return out;
}

constexpr char kToken[] = R"({"access_token":"bench-token","refresh_token":"not_supported","token_type":"Bearer",)"
                          R"("expires_in":3600,"expiration":4102444800})";

std::map<std::string, std::string> gAnswers;  // "5mb" -> answer; filled before serving
std::map<std::string, std::string> gBombs;    // "bomb256" -> gzip body; filled before serving

// A gzip body that inflates to `bytes` blanks, made a mebibyte at a time.
std::string gzipBomb(std::size_t bytes) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  const std::string blanks(std::size_t{1} << 20, ' ');
  std::string out;
  char buffer[65536];
  for (std::size_t left = bytes; left > 0 || stream.avail_in > 0;) {
    if (stream.avail_in == 0) {
      const std::size_t n = std::min(left, blanks.size());
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(blanks.data()));
      stream.avail_in = static_cast<uInt>(n);
      left -= n;
    }
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    deflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  int status;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = deflate(&stream, Z_FINISH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  } while (status == Z_OK);
  deflateEnd(&stream);
  return out;
}
std::atomic<bool> gStop{false};

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool reply(int fd, int status, const std::string& body, const char* extraHeaders = "") {
  const char* reason = status == 200 ? "OK" : "Not Found";
  const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                           "\r\nContent-Type: application/json\r\n" + extraHeaders +
                           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  return sendAll(fd, head.data(), head.size()) && sendAll(fd, body.data(), body.size());
}

std::size_t contentLength(const std::string& head) {
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto at = lower.find("\r\ncontent-length:");
  return at == std::string::npos ? 0 : std::strtoull(lower.c_str() + at + 17, nullptr, 10);
}

// Serves one connection until the peer closes it (keep-alive), or the server stops.
void serve(int fd) {
  std::string buffer;
  char chunk[65536];
  while (!gStop) {
    std::size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) {
        if (gStop) break;
        continue;
      }
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) {
        ::close(fd);
        return;
      }
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    if (headEnd == std::string::npos) break;
    const std::string head = buffer.substr(0, headEnd + 2);
    const std::size_t need = headEnd + 4 + contentLength(head);
    while (buffer.size() < need) {
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) {
        ::close(fd);
        return;
      }
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    buffer.erase(0, need);
    // "POST /5mb/api/v1/analyze?version=... HTTP/1.1"
    const auto sp1 = head.find(' ');
    const auto sp2 = head.find(' ', sp1 + 1);
    const std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    bool ok;
    const std::string first = target.substr(1, target.find('/', 1) - 1);
    if (target.starts_with("/identity/token")) {
      ok = reply(fd, 200, kToken);
    } else if (gBombs.contains(first)) {
      ok = reply(fd, 200, gBombs[first], "Content-Encoding: gzip\r\n");
    } else if (first == "oversize" && !gBombs.empty()) {
      // Announces 2 GiB, then closes: a client that waits for the body waits for nothing.
      const std::string head =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2147483648\r\n\r\n";
      sendAll(fd, head.data(), head.size());
      break;
    } else if (const auto slash = target.find('/', 1); slash != std::string::npos &&
                                                       target.find("/v1/analyze") != std::string::npos &&
                                                       gAnswers.contains(target.substr(1, slash - 1))) {
      ok = reply(fd, 200, gAnswers[target.substr(1, slash - 1)]);
    } else {
      ok = reply(fd, 404, R"({"code":404,"message":"not found"})");
    }
    if (!ok) break;
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 600;
  std::string sizes = "5,10,20";
  bool bombs = false;
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--bombs") {
      bombs = true;
      --i;
    } else if (i + 1 >= argc) {
      std::cerr << "usage: zantic-answer-server [--seconds N] [--sizes 5,10,20] [--bombs]\n";
      return 2;
    } else if (flag == "--seconds") {
      seconds = std::atoi(argv[i + 1]);
    } else if (flag == "--sizes") {
      sizes = argv[i + 1];
    } else {
      std::cerr << "usage: zantic-answer-server [--seconds N] [--sizes 5,10,20] [--bombs]\n";
      return 2;
    }
  }
  for (std::size_t from = 0; from < sizes.size();) {
    const std::size_t comma = std::min(sizes.find(',', from), sizes.size());
    const int mb = std::atoi(sizes.substr(from, comma - from).c_str());
    if (mb > 0) gAnswers[std::to_string(mb) + "mb"] = makeAnswer(static_cast<std::size_t>(mb) * 1000 * 1000);
    from = comma + 1;
  }

  if (bombs) {
    gBombs["bomb256"] = gzipBomb(std::size_t{256} << 20);
    gBombs["bomb1088"] = gzipBomb(std::size_t{1088} << 20);
  }

  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::cerr << "zantic-answer-server: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::cout << ntohs(address.sin_port) << std::endl;  // the caller reads the port from here
  for (const auto& [name, answer] : gAnswers) std::cout << name << ' ' << answer.size() << std::endl;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd >= 0) std::thread(serve, fd).detach();
  }
  gStop = true;
  ::close(listener);
  // Connections may still be open in their threads: end without running destructors.
  std::fflush(stdout);
  std::_Exit(0);
}
