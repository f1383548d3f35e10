// The libcurl backend of the transport. Only this file and the library table use libcurl.
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/http/body_buffer.h"
#include "platform/http/composed_body.h"
#include "platform/http/curl_api.h"
#include "platform/http/server_check.h"
#include "platform/http/tls_trust.h"
#include "platform/http/trace.h"
#include "platform/http/transport.h"

namespace vexa::platform::http {
namespace {

using internal::CurlApi;

std::atomic<long long> gDefaultTimeoutMs{30000};
std::mutex gBodyLimitMutex;
BodyLimit gBodyLimit;

// libcurl reads each option as a long, a curl_off_t or a pointer; anything else handed to its
// variadic setter (an int, a bool) would be read wrongly, so only those get through.
template <class T>
void setOption(const CurlApi& api, CURL* handle, CURLoption option, T value) {
  static_assert(
      std::is_same_v<T, long> || std::is_same_v<T, curl_off_t> || std::is_pointer_v<T> || std::is_null_pointer_v<T>,
      "libcurl options take a long, a curl_off_t or a pointer");
  api.easySetopt(handle, option, value);
}

// The process-wide cache of connections, DNS answers and TLS sessions that every transport
// uses, so that a second request to the same host reuses the open connection.
class SharedCache {
 public:
  explicit SharedCache(const CurlApi& api) : handle_(api.shareInit()) {
    api.shareSetopt(handle_, CURLSHOPT_LOCKFUNC, &SharedCache::lock);
    api.shareSetopt(handle_, CURLSHOPT_UNLOCKFUNC, &SharedCache::unlock);
    api.shareSetopt(handle_, CURLSHOPT_USERDATA, this);
    api.shareSetopt(handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    api.shareSetopt(handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    api.shareSetopt(handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  CURLSH* Handle() const { return handle_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<SharedCache*>(self)->mutexes_[static_cast<std::size_t>(data) % kLocks].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<SharedCache*>(self)->mutexes_[static_cast<std::size_t>(data) % kLocks].unlock();
  }
  static constexpr std::size_t kLocks = 16;
  CURLSH* handle_;
  std::array<std::mutex, kLocks> mutexes_;
};

SharedCache& sharedCache(const CurlApi& api) {
  // Never destroyed: connections may still be cached when the process ends.
  static SharedCache* cache = new SharedCache(api);
  return *cache;
}

// One owner per curl_slist.
class HeaderList {
 public:
  explicit HeaderList(const CurlApi& api) : api_(api) {}
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { api_.slistFreeAll(list_); }
  void Append(const std::string& line) { list_ = api_.slistAppend(list_, line.c_str()); }
  curl_slist* Get() const { return list_; }

 private:
  const CurlApi& api_;
  curl_slist* list_ = nullptr;
};

struct Exchange {
  explicit Exchange(std::size_t limit) : maxBodyBytes(limit), body(limit) {}

  Response response;
  bool headersDone = false;
  int status = 0;       // of the latest status line
  bool noBody = false;  // a HEAD request: the length describes a body that does not come
  std::istream* upload = nullptr;
  // Where the upload began in its stream, for a rewind; -1: it cannot be rewound.
  std::streamoff uploadStart = -1;
  // Set when the body is composed of pieces: why reading it stopped short, if it did.
  const ComposedBody* composed = nullptr;
  const ProgressCallback* progress = nullptr;
  TransferProgress lastProgress;
  std::size_t maxBodyBytes = 0;
  BodyBuffer body;
  bool bodyTooLarge = false;
  // The length that the headers announced when it was past the limit: refused before the body.
  std::optional<std::size_t> announcedTooLarge;
  // The answer as it came, for the trace: status line and headers in order.
  bool keepRaw = false;
  std::string statusLine;
  std::vector<std::pair<std::string, std::string>> rawHeaders;
#ifdef _WIN32
  // What the check after the handshake needs, and what it found.
  const CurlApi* api = nullptr;
  CURL* handle = nullptr;
  std::string host;
  bool verify = true;
  const TrustSettings* trust = nullptr;
  std::optional<internal::TlsRefusal> refusal;
#endif
};

#ifdef _WIN32
// Called once the connection is there and before the request goes out: an HTTPS server that
// fails the check gets nothing.
int onConnected(void* user, char*, char*, int, int) {
  auto& exchange = *static_cast<Exchange*>(user);
  exchange.refusal =
      internal::CheckServer(*exchange.api, exchange.handle, exchange.host, exchange.verify, *exchange.trust);
  return exchange.refusal ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}
#endif

// Whether the problem is one of the server's certificate, as opposed to the connection.
bool isCertificateProblem(TlsProblem problem) {
  return problem == TlsProblem::kUntrusted || problem == TlsProblem::kHostName || problem == TlsProblem::kExpired ||
         problem == TlsProblem::kRevoked;
}

std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

bool acceptAnnouncedLength(Exchange& exchange, int status);

// The code of a status line ("HTTP/1.1 200 OK" -> 200); 0 when it has none.
int statusOf(std::string_view line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  int status = 0;
  const char* first = line.data() + space + 1;
  const auto [end, ec] = std::from_chars(first, line.data() + line.size(), status);
  return ec == std::errc() && end == first + 3 ? status : 0;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim answer (100 Continue) was before it.
    exchange.response.headers.clear();
    exchange.headersDone = false;
    exchange.status = statusOf(line);
    if (exchange.keepRaw) {
      exchange.statusLine = trim(line);
      exchange.rawHeaders.clear();
    }
  } else if (line == "\r\n" || line == "\n") {
    exchange.headersDone = true;
    if (!acceptAnnouncedLength(exchange, exchange.status)) return 0;  // stops the transfer here
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    exchange.response.headers[CanonicalHeaderKey(trim(line.substr(0, colon)))].push_back(trim(line.substr(colon + 1)));
    if (exchange.keepRaw) {
      exchange.rawHeaders.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
  }
  return size * count;
}

// The Content-Length of the answer, when it has one that reads as a number.
std::optional<std::size_t> announcedLength(const Exchange& exchange) {
  const auto it = exchange.response.headers.find("Content-Length");
  if (it == exchange.response.headers.end() || it->second.empty()) return std::nullopt;
  std::size_t announced = 0;
  const std::string& text = it->second.front();
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), announced);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return announced;
}

// Whether the body is sent as it is, so that its announced length is the length it will have.
bool identityCoded(const Exchange& exchange) {
  const auto it = exchange.response.headers.find("Content-Encoding");
  if (it == exchange.response.headers.end()) return true;
  return std::all_of(it->second.begin(), it->second.end(), [](const std::string& coding) {
    return coding.empty() || coding == "identity" || coding == "Identity" || coding == "IDENTITY";
  });
}

// At the end of a final answer's headers: a body announced past the limit is refused before
// any of it is read. A coded body's length is not the length it has once decoded, which is what
// the limit counts; it is checked while it arrives.
bool acceptAnnouncedLength(Exchange& exchange, int status) {
  if (exchange.noBody || status < 200 || status == 204 || status == 304) return true;
  const auto announced = announcedLength(exchange);
  if (!announced || *announced <= exchange.maxBodyBytes || !identityCoded(exchange)) return true;
  exchange.announcedTooLarge = *announced;
  return false;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  if (exchange.body.Size() == 0) {
    if (const auto announced = announcedLength(exchange)) exchange.body.Expect(*announced);
  }
  if (!exchange.body.Append(std::string_view(data, bytes))) {
    exchange.bodyTooLarge = true;
    return 0;  // anything but `bytes` makes libcurl stop the transfer
  }
  return bytes;
}

size_t onUpload(char* buffer, size_t size, size_t count, void* user) {
  const auto& exchange = *static_cast<Exchange*>(user);
  std::istream& in = *exchange.upload;
  in.read(buffer, static_cast<std::streamsize>(size * count));
  if (in.bad() || (exchange.composed != nullptr && exchange.composed->ReadFailure())) return CURL_READFUNC_ABORT;
  return static_cast<size_t>(in.gcount());
}

// libcurl rewinds the body when it must send it again; a stream that cannot go back says so,
// and libcurl then fails the exchange rather than send a body cut short.
int onSeek(void* user, curl_off_t offset, int origin) {
  const auto& exchange = *static_cast<Exchange*>(user);
  if (origin != SEEK_SET || exchange.uploadStart < 0) return CURL_SEEKFUNC_CANTSEEK;
  std::istream& in = *exchange.upload;
  in.clear();
  return in.seekg(exchange.uploadStart + static_cast<std::streamoff>(offset)) ? CURL_SEEKFUNC_OK
                                                                              : CURL_SEEKFUNC_CANTSEEK;
}

int onProgress(void* user, curl_off_t receiveTotal, curl_off_t received, curl_off_t sendTotal, curl_off_t sent) {
  auto& exchange = *static_cast<Exchange*>(user);
  const auto count = [](curl_off_t n) { return n > 0 ? static_cast<std::uint64_t>(n) : std::uint64_t{0}; };
  exchange.lastProgress = TransferProgress{.sent = count(sent),
                                           .sendTotal = count(sendTotal),
                                           .received = count(received),
                                           .receiveTotal = count(receiveTotal)};
  (*exchange.progress)(exchange.lastProgress);
  return 0;
}

// The URL for messages, without any user name or password in it.
std::string displayUrl(const std::string& url) {
  const auto start = url.find("://");
  if (start == std::string::npos) return url;
  const auto end = url.find_first_of("/?#", start + 3);
  const auto at = url.rfind('@', end == std::string::npos ? url.size() : end);
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start + 3) + url.substr(at + 1);
}

bool hasHeader(const Request& request, std::string_view canonicalName) {
  for (const auto& [name, value] : request.headers) {
    if (CanonicalHeaderKey(name) == canonicalName) return true;
  }
  return false;
}

std::string schemeOf(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

// The user name and password of a proxy URL ("user:pw"), empty when it has none.
std::string proxyUserInfo(const std::string& proxy) {
  const auto start = proxy.find("://");
  const auto from = start == std::string::npos ? 0 : start + 3;
  const auto end = proxy.find_first_of("/?#", from);
  const auto at = proxy.rfind('@', end == std::string::npos ? proxy.size() : end);
  if (at == std::string::npos || at < from) return {};
  return proxy.substr(from, at - from);
}

// The failure of an exchange that went through `proxy`, naming the proxy (never its
// credentials): the tunnel it refused, the connection that it did not take, or any other
// failure on the way.
Failure proxyFailure(Failure failure, const std::string& where, const std::string& detail, CURLcode code,
                     long connectCode, const std::string& proxy) {
  const std::string shown = DisplayProxy(proxy);
  std::string text = detail;
  if (const std::string userInfo = proxyUserInfo(proxy); !userInfo.empty()) {
    for (auto at = text.find(userInfo); at != std::string::npos; at = text.find(userInfo, at)) {
      text.erase(at, userInfo.size());
    }
  }
  if (connectCode >= 300) {
    failure.kind = FailureKind::kConnection;
    failure.message = where + "the proxy " + shown + " refused the connection: " + std::to_string(connectCode) + " " +
                      StatusText(static_cast<int>(connectCode));
  } else if (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT) {
    failure.message = where + "cannot reach the proxy " + shown + ": " + text;
  } else {
    failure.message = where + text + " (through the proxy " + shown + ")";
  }
  return failure;
}

// Content codings that libcurl undoes; after decoding, the length and coding headers no
// longer describe the body we hand on.
bool decodedByCurl(const std::string& coding) {
  std::string c = coding;
  for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return c == "gzip" || c == "x-gzip" || c == "deflate" || c == "br" || c == "zstd";
}

class CurlTransport final : public Transport {
 public:
  explicit CurlTransport(const TransportOptions& options)
      : options_(options), proxies_(options.proxy ? *options.proxy : ProxySettings::FromEnvironment()) {}
  ~CurlTransport() override {
    // A handle exists only once the library has been loaded.
    if (handle_ != nullptr) internal::Curl()->easyCleanup(handle_);
  }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  TransportResult<Response> RoundTrip(const Request& request) override {
    const std::string where = request.method + " \"" + displayUrl(request.url) + "\": ";
    const std::string scheme = schemeOf(request.url);
    if (scheme != "http" && scheme != "https") {
      return std::unexpected(
          Failure{FailureKind::kInvalidRequest, where + "unsupported protocol scheme \"" + scheme + "\""});
    }
    for (const auto& [name, value] : request.headers) {
      if (auto ok = ValidateHeaderField(name, value); !ok) {
        return std::unexpected(Failure{FailureKind::kInvalidRequest, where + ok.error().Text()});
      }
    }
    const bool https = scheme == "https";
    const std::string host = HostOfUrl(request.url);
    const TrustSettings trust = options_.trust ? *options_.trust : TrustFromEnvironment();
    if (https && options_.verifyCertificates) {
      // A CA file that cannot serve fails the request before anything is sent.
      if (auto usable = CheckTrustSettings(trust); !usable) {
        return std::unexpected(Failure{FailureKind::kInvalidRequest, where + usable.error()});
      }
    }
    // The library is loaded on the first request of the process, not before.
    const auto& loaded = internal::Curl();
    if (!loaded) return std::unexpected(Failure{FailureKind::kConnection, where + loaded.error()});
    const CurlApi& api = *loaded;
    HeaderList headers(api);
    for (const auto& [name, value] : request.headers) {
      // "Name:" alone would tell libcurl to drop the header; "Name;" sends it empty.
      headers.Append(value.empty() ? name + ";" : name + ": " + value);
    }
    // libcurl adds these by itself unless told not to; the request says what is sent.
    if (!hasHeader(request, "Accept")) headers.Append("Accept:");
    if (!hasHeader(request, "Content-Type")) headers.Append("Content-Type:");
    if (!hasHeader(request, "Expect")) headers.Append("Expect:");

    std::lock_guard<std::mutex> guard(mutex_);
    if (handle_ == nullptr) handle_ = api.easyInit();
    if (handle_ == nullptr) {
      return std::unexpected(Failure{FailureKind::kConnection, where + "no HTTP handle"});
    }
    const BodyLimit limit = MaxBodyBytes();
    Exchange exchange(limit.bytes);
    exchange.noBody = request.method == "HEAD";
    Trace* const trace = options_.trace.get();
    exchange.keepRaw = trace != nullptr;
    // Set every time: libcurl on its own would read only some of the variables (it ignores
    // HTTP_PROXY in upper case) and knows nothing of the system's settings.
    const std::string proxy = proxies_.ProxyFor(request.url);
    char errorText[CURL_ERROR_SIZE] = {0};
    CURL* h = handle_;
    api.easyReset(h);
    const long timeoutMs =
        static_cast<long>((options_.timeout.count() > 0 ? options_.timeout : DefaultTimeout()).count());
    setOption(api, h, CURLOPT_SHARE, sharedCache(api).Handle());
    setOption(api, h, CURLOPT_URL, request.url.c_str());
    setOption(api, h, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(api, h, CURLOPT_NOSIGNAL, 1L);
    setOption(api, h, CURLOPT_TIMEOUT_MS, timeoutMs);
    setOption(api, h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    setOption(api, h, CURLOPT_FOLLOWLOCATION, 0L);
    // The path goes out exactly as built: collapsing "." and ".." here would send the request
    // to another resource than the one the caller addressed.
    setOption(api, h, CURLOPT_PATH_AS_IS, 1L);
#ifdef _WIN32
    // Schannel checks nothing itself, not even the version: refused during the handshake, an old
    // version shows only as an internal error. The check after the handshake refuses less than
    // TLS 1.2 and names the version (see server_check.h).
    setOption(api, h, CURLOPT_SSL_VERIFYPEER, 0L);
    setOption(api, h, CURLOPT_SSL_VERIFYHOST, 0L);
    if (https) {
      exchange.api = &api;
      exchange.handle = h;
      exchange.host = host;
      exchange.verify = options_.verifyCertificates;
      exchange.trust = &trust;
      setOption(api, h, CURLOPT_PREREQFUNCTION, &onConnected);
      setOption(api, h, CURLOPT_PREREQDATA, &exchange);
    }
#else
    // TLS 1.2 at least, whether certificates are checked or not.
    setOption(api, h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    setOption(api, h, CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    setOption(api, h, CURLOPT_SSL_VERIFYPEER, options_.verifyCertificates ? 1L : 0L);
    setOption(api, h, CURLOPT_SSL_VERIFYHOST, options_.verifyCertificates ? 2L : 0L);
    if (trust.Custom()) {
      // The user's authorities replace the system's: no default bundle or folder beside them.
      setOption(api, h, CURLOPT_CAINFO, trust.caFile.empty() ? nullptr : trust.caFile.c_str());
      setOption(api, h, CURLOPT_CAPATH, trust.caDir.empty() ? nullptr : trust.caDir.c_str());
    }
#endif
    setOption(api, h, CURLOPT_ERRORBUFFER, errorText);
    setOption(api, h, CURLOPT_ACCEPT_ENCODING, "");
    setOption(api, h, CURLOPT_HEADERFUNCTION, &onHeader);
    setOption(api, h, CURLOPT_HEADERDATA, &exchange);
    setOption(api, h, CURLOPT_WRITEFUNCTION, &onBody);
    setOption(api, h, CURLOPT_WRITEDATA, &exchange);
    setOption(api, h, CURLOPT_HTTPHEADER, headers.Get());
    setOption(api, h, CURLOPT_PROXY, proxy.c_str());
    setOption(api, h, CURLOPT_NOPROXY, "");
    // The proxy's answer to CONNECT is not the server's answer.
    setOption(api, h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    const std::string& method = request.method;
    if (const auto* bytes = std::get_if<std::string>(&request.body)) {
      setOption(api, h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes->size()));
      setOption(api, h, CURLOPT_POSTFIELDS, bytes->data());
    } else if (const auto* stream = std::get_if<std::shared_ptr<std::istream>>(&request.body);
               stream != nullptr && *stream) {
      exchange.upload = stream->get();
      exchange.composed = dynamic_cast<const ComposedBody*>(exchange.upload);
      curl_off_t size = -1;  // unknown: sent in chunks
      const auto here = exchange.upload->tellg();
      if (exchange.composed != nullptr) {
        // Its size is known without reading to its end.
        if (const auto total = exchange.composed->Size()) size = static_cast<curl_off_t>(*total);
      } else if (here != std::streampos(-1) && exchange.upload->seekg(0, std::ios::end)) {
        size = static_cast<curl_off_t>(exchange.upload->tellg() - here);
        exchange.upload->seekg(here);
      }
      exchange.upload->clear();
      if (here != std::streampos(-1)) exchange.uploadStart = static_cast<std::streamoff>(here);
      setOption(api, h, CURLOPT_POST, 1L);
      setOption(api, h, CURLOPT_POSTFIELDSIZE_LARGE, size);
      setOption(api, h, CURLOPT_READFUNCTION, &onUpload);
      setOption(api, h, CURLOPT_READDATA, &exchange);
      setOption(api, h, CURLOPT_SEEKFUNCTION, &onSeek);
      setOption(api, h, CURLOPT_SEEKDATA, &exchange);
    } else if (method == "POST" || method == "PUT" || method == "PATCH") {
      // An empty body still announces its length, as servers expect for these methods.
      setOption(api, h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      setOption(api, h, CURLOPT_POSTFIELDS, "");
    } else if (method == "HEAD") {
      setOption(api, h, CURLOPT_NOBODY, 1L);
    } else {
      setOption(api, h, CURLOPT_HTTPGET, 1L);
    }
    setOption(api, h, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (options_.progress) {
      exchange.progress = &options_.progress;
      setOption(api, h, CURLOPT_NOPROGRESS, 0L);
      setOption(api, h, CURLOPT_XFERINFOFUNCTION, &onProgress);
      setOption(api, h, CURLOPT_XFERINFODATA, &exchange);
    }

    Trace::Started started{};
    if (trace != nullptr) {
      if (!proxies_.note.empty()) trace->NoteOnce(proxies_.note);
      std::string shown;
      if (!proxy.empty()) {
        const std::string source = proxies_.SourceFor(request.url);
        shown = DisplayProxy(proxy) + (source.empty() ? "" : " (from " + source + ")");
      }
      started = trace->Request(request, shown);
    }
    const CURLcode code = api.easyPerform(h);
    setOption(api, h, CURLOPT_HTTPHEADER, nullptr);
    if (exchange.progress != nullptr) {
      exchange.lastProgress.done = true;
      (*exchange.progress)(exchange.lastProgress);
    }
    if (exchange.composed != nullptr && exchange.composed->ReadFailure()) {
      // The announced length could not be met: the body is not what was announced.
      std::string text = where + *exchange.composed->ReadFailure();
      if (trace != nullptr) trace->Failure(started, text);
      return std::unexpected(Failure{FailureKind::kInvalidRequest, std::move(text)});
    }
    if (exchange.bodyTooLarge || exchange.announcedTooLarge) {
      std::string text = where;
      if (exchange.body.OutOfMemory()) {
        text +=
            "there is not enough memory for the answer (" + std::to_string(exchange.body.Size()) + " bytes received)";
      } else {
        text += exchange.announcedTooLarge ? "the answer announces " + std::to_string(*exchange.announcedTooLarge) +
                                                 " bytes, more than the limit of "
                                           : "the answer is larger than the limit of ";
        text += std::to_string(limit.bytes) + " bytes";
        if (!limit.setting.empty()) text += " (set with " + limit.setting + ")";
      }
      exchange.body = BodyBuffer(0);
      if (trace != nullptr) trace->Failure(started, text);
      return std::unexpected(Failure{FailureKind::kConnection, std::move(text)});
    }
    exchange.response.body = exchange.body.Take();
    const std::string detail = errorText[0] != '\0' ? trim(errorText) : api.easyStrerror(code);
    long connectCode = 0;
    if (!proxy.empty()) api.easyGetinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (code != CURLE_OK && !exchange.headersDone) {
      Failure failure{FailureKind::kConnection, where + detail};
      switch (code) {
#ifdef _WIN32
        case CURLE_ABORTED_BY_CALLBACK:
          if (exchange.refusal) {
            const internal::TlsRefusal& refusal = *exchange.refusal;
            failure.kind = isCertificateProblem(refusal.problem)   ? FailureKind::kCertificate
                           : refusal.problem == TlsProblem::kOther ? FailureKind::kInvalidRequest
                                                                   : FailureKind::kConnection;
            failure.message = where + DescribeTlsProblem(refusal.problem, host, refusal.detail);
          }
          break;
#endif
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR: {
          const TlsProblem problem = ClassifyTlsMessage(detail, code == CURLE_PEER_FAILED_VERIFICATION);
          if (isCertificateProblem(problem)) failure.kind = FailureKind::kCertificate;
          failure.message = where + DescribeTlsProblem(problem, host, detail);
          break;
        }
        case CURLE_OPERATION_TIMEDOUT:
          failure.kind = FailureKind::kTimeout;
          break;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
          failure.kind = FailureKind::kInvalidRequest;
          break;
        default:
          break;
      }
      if (!proxy.empty()) {
        const std::string explained = failure.message.substr(where.size());
        failure = proxyFailure(std::move(failure), where, explained, code, connectCode, proxy);
      }
      if (trace != nullptr) trace->Failure(started, failure.message);
      return std::unexpected(std::move(failure));
    }
    long status = 0;
    api.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    exchange.response.statusCode = static_cast<int>(status);
    if (code != CURLE_OK) exchange.response.bodyError = detail;
    if (trace != nullptr) {
      trace->Response(started, Trace::Answer{.statusLine = exchange.statusLine,
                                             .headers = exchange.rawHeaders,
                                             .body = exchange.response.body,
                                             .bodyError = exchange.response.bodyError});
    }
    // 407 comes from a proxy by definition: the answer is the proxy's, not the server's.
    if (!proxy.empty() && status == 407) {
      return std::unexpected(Failure{FailureKind::kConnection, where + "the proxy " + DisplayProxy(proxy) +
                                                                   " refused the request: 407 " + StatusText(407)});
    }
    auto& responseHeaders = exchange.response.headers;
    if (const auto it = responseHeaders.find("Content-Encoding");
        it != responseHeaders.end() && !it->second.empty() && decodedByCurl(it->second.front())) {
      responseHeaders.erase(it);
      responseHeaders.erase("Content-Length");
    }
    return std::move(exchange.response);
  }

 private:
  TransportOptions options_;
  ProxySettings proxies_;
  std::mutex mutex_;
  CURL* handle_ = nullptr;
};

}  // namespace

std::chrono::milliseconds DefaultTimeout() {
  return std::chrono::milliseconds(gDefaultTimeoutMs.load());
}

void SetDefaultTimeoutForTesting(std::chrono::milliseconds timeout) {
  gDefaultTimeoutMs.store(timeout.count());
}

BodyLimit MaxBodyBytes() {
  std::lock_guard<std::mutex> guard(gBodyLimitMutex);
  return gBodyLimit;
}

void SetMaxBodyBytes(BodyLimit limit) {
  std::lock_guard<std::mutex> guard(gBodyLimitMutex);
  gBodyLimit = std::move(limit);
}

std::shared_ptr<Transport> NewCurlTransport(const TransportOptions& options) {
  return std::make_shared<CurlTransport>(options);
}

}  // namespace vexa::platform::http
