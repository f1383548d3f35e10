// The libcurl backend of the transport. Only the transport's files and the library table use
// libcurl: this one runs an exchange step by step, curl_exchange.cpp holds its callbacks, and
// curl_tls_*.cpp what differs between the systems.
#include <array>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/http/curl_api.h"
#include "platform/http/curl_exchange.h"
#include "platform/http/tls_trust.h"
#include "platform/http/trace.h"
#include "platform/http/transport.h"

namespace vexa::platform::http {
namespace {

using internal::CurlApi;
using internal::Exchange;
using internal::SetOption;

// The process-wide cache of DNS answers and TLS sessions that every transport uses. Connections
// are not in it: each transport keeps its own. Transports run on two threads at once (the token
// request beside the service's connection), and libcurl does not support a connection cache
// shared between threads that use it at the same time.
class SharedCache {
 public:
  explicit SharedCache(const CurlApi& api) : handle_(api.shareInit()) {
    api.shareSetopt(handle_, CURLSHOPT_LOCKFUNC, &SharedCache::lock);
    api.shareSetopt(handle_, CURLSHOPT_UNLOCKFUNC, &SharedCache::unlock);
    api.shareSetopt(handle_, CURLSHOPT_USERDATA, this);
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

// Whether the problem is one of the server's certificate, as opposed to the connection.
bool isCertificateProblem(TlsProblem problem) {
  return problem == TlsProblem::kUntrusted || problem == TlsProblem::kHostName || problem == TlsProblem::kExpired ||
         problem == TlsProblem::kRevoked;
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

  TransportResult<Response> RoundTrip(const Request& request) override { return run(request, nullptr, nullptr); }

  TransportResult<Response> RoundTripWhenReady(Request request, LateHeaders& late) override {
    return run(request, &request, &late);
  }

 private:
  // One exchange of `request`. When `late` is set, the headers come from it and go into
  // `pending`, which is `request` itself.
  TransportResult<Response> run(const Request& request, Request* pending, LateHeaders* late);

  // What fails before any connection is made: a scheme other than http and https, a header that
  // cannot go on the wire, a CA file that cannot serve.
  std::optional<Failure> refuseBeforeConnecting(const Request& request, const TrustSettings& trust,
                                                const std::string& where) const;
  // Sets the options of the exchange on its handle.
  void configure(Exchange& exchange, const Request& request, const std::string& proxy, char* errorText) const;
  // Sets the body of the request, and how it is sent.
  static void setBody(Exchange& exchange, const Request& request);
  // The answer, or the failure, once libcurl is done.
  TransportResult<Response> outcome(Exchange& exchange, CURLcode code, const std::string& proxy, const BodyLimit& limit,
                                    const char* errorText) const;
  // The failure of an exchange that got no answer.
  Failure noAnswer(const Exchange& exchange, CURLcode code, const std::string& detail, const std::string& proxy) const;

  TransportOptions options_;
  ProxySettings proxies_;
  std::mutex mutex_;
  CURL* handle_ = nullptr;
};

TransportResult<Response> CurlTransport::run(const Request& request, Request* pending, LateHeaders* late) {
  const std::string where = request.method + " \"" + displayUrl(request.url) + "\": ";
  const TrustSettings trust = options_.trust ? *options_.trust : TrustFromEnvironment();
  if (auto refused = refuseBeforeConnecting(request, trust, where)) return std::unexpected(std::move(*refused));
  // The library is loaded on the first request of the process, not before.
  const auto& loaded = internal::Curl();
  if (!loaded) return std::unexpected(Failure{FailureKind::kConnection, where + loaded.error()});
  const CurlApi& api = *loaded;

  // An exchange that finds the transport busy on another thread runs on a handle of its own
  // rather than wait: the busy one may be a request that waits for a token which this very
  // exchange is to fetch, when one transport serves the service and its token endpoint.
  std::unique_lock<std::mutex> guard(mutex_, std::try_to_lock);
  std::unique_ptr<CURL, void (*)(CURL*)> spare(nullptr, api.easyCleanup);
  if (guard.owns_lock()) {
    if (handle_ == nullptr) handle_ = api.easyInit();
  } else {
    spare.reset(api.easyInit());
  }
  CURL* const handle = guard.owns_lock() ? handle_ : spare.get();
  if (handle == nullptr) return std::unexpected(Failure{FailureKind::kConnection, where + "no HTTP handle"});
  const BodyLimit& limit = options_.maxBody;
  Exchange exchange(limit.bytes);
  exchange.api = &api;
  exchange.handle = handle;
  exchange.where = where;
  exchange.host = HostOfUrl(request.url);
  exchange.https = schemeOf(request.url) == "https";
  exchange.verify = options_.verifyCertificates;
  exchange.trust = &trust;
  exchange.request = &request;
  exchange.pending = pending;
  exchange.late = late;
  exchange.noBody = request.method == "HEAD";
  exchange.trace = options_.trace.get();
  exchange.keepRaw = exchange.trace != nullptr;
  // Set every time: libcurl on its own would read only some of the variables (it ignores
  // HTTP_PROXY in upper case) and knows nothing of the system's settings.
  const std::string proxy = proxies_.ProxyFor(request.url);
  if (!proxy.empty()) {
    const std::string source = proxies_.SourceFor(request.url);
    exchange.shownProxy = DisplayProxy(proxy) + (source.empty() ? "" : " (from " + source + ")");
  }
  char errorText[CURL_ERROR_SIZE] = {0};
  configure(exchange, request, proxy, errorText);

  if (exchange.trace != nullptr && !proxies_.note.empty()) exchange.trace->NoteOnce(proxies_.note);
  // A request whose headers are known is traced before it is sent; one whose headers come late,
  // once they are there (Exchange::Decide).
  if (late == nullptr) {
    (void)exchange.Decide();
    exchange.TraceRequest();
  }
  const CURLcode performed = api.easyPerform(handle);
  SetOption(api, handle, CURLOPT_HTTPHEADER, nullptr);
  // Whatever happened on the way, the decision on the request comes before its outcome.
  if (!exchange.Decide()) {
    if (exchange.invalidHeader) {
      return std::unexpected(Failure{FailureKind::kInvalidRequest, where + *exchange.invalidHeader});
    }
    return std::unexpected(Failure{FailureKind::kWithdrawn, where + "the request was called off before it was sent"});
  }
  if (exchange.progress != nullptr) {
    exchange.lastProgress.done = true;
    (*exchange.progress)(exchange.lastProgress);
  }
  return outcome(exchange, exchange.timedOut ? CURLE_OPERATION_TIMEDOUT : performed, proxy, limit, errorText);
}

std::optional<Failure> CurlTransport::refuseBeforeConnecting(const Request& request, const TrustSettings& trust,
                                                             const std::string& where) const {
  const std::string scheme = schemeOf(request.url);
  if (scheme != "http" && scheme != "https") {
    return Failure{FailureKind::kInvalidRequest, where + "unsupported protocol scheme \"" + scheme + "\""};
  }
  for (const auto& [name, value] : request.headers) {
    if (auto ok = ValidateHeaderField(name, value); !ok) {
      return Failure{FailureKind::kInvalidRequest, where + ok.error().Text()};
    }
  }
  if (scheme == "https" && options_.verifyCertificates) {
    // A CA file that cannot serve fails the request before anything is sent.
    if (auto usable = CheckTrustSettings(trust); !usable) {
      return Failure{FailureKind::kInvalidRequest, where + usable.error()};
    }
  }
  return std::nullopt;
}

void CurlTransport::configure(Exchange& exchange, const Request& request, const std::string& proxy,
                              char* errorText) const {
  const CurlApi& api = *exchange.api;
  CURL* h = exchange.handle;
  api.easyReset(h);
  const std::chrono::milliseconds limit = options_.timeout;
  SetOption(api, h, CURLOPT_SHARE, sharedCache(api).Handle());
  SetOption(api, h, CURLOPT_URL, request.url.c_str());
  SetOption(api, h, CURLOPT_PROTOCOLS_STR, "http,https");
  SetOption(api, h, CURLOPT_NOSIGNAL, 1L);
  SetOption(api, h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limit.count()));
  if (exchange.late == nullptr) {
    SetOption(api, h, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  } else {
    // The wait for the headers is not the server's time: the limit runs from when they are there.
    exchange.limit = limit;
  }
  SetOption(api, h, CURLOPT_FOLLOWLOCATION, 0L);
  // The path goes out exactly as built: collapsing "." and ".." here would send the request
  // to another resource than the one the caller addressed.
  SetOption(api, h, CURLOPT_PATH_AS_IS, 1L);
  internal::SetTlsOptions(exchange);
  // Once the connection is there: the check of the server where the transport makes it, and the
  // wait for late headers.
  SetOption(api, h, CURLOPT_PREREQFUNCTION, &internal::OnConnected);
  SetOption(api, h, CURLOPT_PREREQDATA, &exchange);
  SetOption(api, h, CURLOPT_ERRORBUFFER, errorText);
  SetOption(api, h, CURLOPT_ACCEPT_ENCODING, "");
  SetOption(api, h, CURLOPT_HEADERFUNCTION, &internal::OnHeader);
  SetOption(api, h, CURLOPT_HEADERDATA, &exchange);
  SetOption(api, h, CURLOPT_WRITEFUNCTION, &internal::OnBody);
  SetOption(api, h, CURLOPT_WRITEDATA, &exchange);
  // The request's headers never go to a proxy: a tunnel's CONNECT has headers of its own.
  SetOption(api, h, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
  exchange.headerLines.Set(exchange.request->headers);
  SetOption(api, h, CURLOPT_HTTPHEADER, exchange.headerLines.First());
  SetOption(api, h, CURLOPT_PROXY, proxy.c_str());
  SetOption(api, h, CURLOPT_NOPROXY, "");
  // The proxy's answer to CONNECT is not the server's answer.
  SetOption(api, h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  setBody(exchange, request);
  if (options_.progress) exchange.progress = &options_.progress;
  if (exchange.progress != nullptr || exchange.late != nullptr) {
    SetOption(api, h, CURLOPT_NOPROGRESS, 0L);
    SetOption(api, h, CURLOPT_XFERINFOFUNCTION, &internal::OnProgress);
    SetOption(api, h, CURLOPT_XFERINFODATA, &exchange);
  }
}

void CurlTransport::setBody(Exchange& exchange, const Request& request) {
  const CurlApi& api = *exchange.api;
  CURL* h = exchange.handle;
  const std::string& method = request.method;
  if (const auto* bytes = std::get_if<std::string>(&request.body)) {
    SetOption(api, h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes->size()));
    SetOption(api, h, CURLOPT_POSTFIELDS, bytes->data());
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
    SetOption(api, h, CURLOPT_POST, 1L);
    SetOption(api, h, CURLOPT_POSTFIELDSIZE_LARGE, size);
    SetOption(api, h, CURLOPT_READFUNCTION, &internal::OnUpload);
    SetOption(api, h, CURLOPT_READDATA, &exchange);
    SetOption(api, h, CURLOPT_SEEKFUNCTION, &internal::OnSeek);
    SetOption(api, h, CURLOPT_SEEKDATA, &exchange);
  } else if (method == "POST" || method == "PUT" || method == "PATCH") {
    // An empty body still announces its length, as servers expect for these methods.
    SetOption(api, h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    SetOption(api, h, CURLOPT_POSTFIELDS, "");
  } else if (method == "HEAD") {
    SetOption(api, h, CURLOPT_NOBODY, 1L);
  } else {
    SetOption(api, h, CURLOPT_HTTPGET, 1L);
  }
  SetOption(api, h, CURLOPT_CUSTOMREQUEST, method.c_str());
}

TransportResult<Response> CurlTransport::outcome(Exchange& exchange, CURLcode code, const std::string& proxy,
                                                 const BodyLimit& limit, const char* errorText) const {
  const std::string& where = exchange.where;
  Trace* const trace = exchange.trace;
  const auto fail = [&](Failure failure) -> TransportResult<Response> {
    if (trace != nullptr) trace->Failure(*exchange.started, failure.message);
    return std::unexpected(std::move(failure));
  };
  if (exchange.composed != nullptr && exchange.composed->ReadFailure()) {
    // The announced length could not be met: the body is not what was announced.
    return fail(Failure{FailureKind::kInvalidRequest, where + *exchange.composed->ReadFailure()});
  }
  if (exchange.bodyTooLarge || exchange.announcedTooLarge) {
    std::string text = where;
    if (exchange.body.OutOfMemory()) {
      text += "there is not enough memory for the answer (" + std::to_string(exchange.body.Size()) + " bytes received)";
    } else {
      text += exchange.announcedTooLarge ? "the answer announces " + std::to_string(*exchange.announcedTooLarge) +
                                               " bytes, more than the limit of "
                                         : "the answer is larger than the limit of ";
      text += std::to_string(limit.bytes) + " bytes";
      if (!limit.setting.empty()) text += " (set with " + limit.setting + ")";
    }
    exchange.body = BodyBuffer(0);
    return fail(Failure{FailureKind::kConnection, std::move(text)});
  }
  exchange.response.body = exchange.body.Take();
  const CurlApi& api = *exchange.api;
  const std::string detail = exchange.timedOut      ? *exchange.timedOut
                             : errorText[0] != '\0' ? internal::Trim(errorText)
                                                    : api.easyStrerror(code);
  if (code != CURLE_OK && !exchange.headersDone) return fail(noAnswer(exchange, code, detail, proxy));
  long status = 0;
  api.easyGetinfo(exchange.handle, CURLINFO_RESPONSE_CODE, &status);
  exchange.response.statusCode = static_cast<int>(status);
  if (code != CURLE_OK) exchange.response.bodyError = detail;
  if (trace != nullptr) {
    trace->Response(*exchange.started, Trace::Answer{.statusLine = exchange.statusLine,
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

Failure CurlTransport::noAnswer(const Exchange& exchange, CURLcode code, const std::string& detail,
                                const std::string& proxy) const {
  const std::string& where = exchange.where;
  Failure failure{FailureKind::kConnection, where + detail};
  switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
      if (exchange.refusal) {
        // The check before sending refused the server.
        const internal::TlsRefusal& refusal = *exchange.refusal;
        failure.kind = isCertificateProblem(refusal.problem)   ? FailureKind::kCertificate
                       : refusal.problem == TlsProblem::kOther ? FailureKind::kInvalidRequest
                                                               : FailureKind::kConnection;
        failure.message = where + DescribeTlsProblem(refusal.problem, exchange.host, refusal.detail);
      }
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR: {
      const TlsProblem problem = ClassifyTlsMessage(detail, code == CURLE_PEER_FAILED_VERIFICATION);
      if (isCertificateProblem(problem)) failure.kind = FailureKind::kCertificate;
      failure.message = where + DescribeTlsProblem(problem, exchange.host, detail);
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
  if (proxy.empty()) return failure;
  long connectCode = 0;
  exchange.api->easyGetinfo(exchange.handle, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  const std::string explained = failure.message.substr(where.size());
  return proxyFailure(std::move(failure), where, explained, code, connectCode, proxy);
}

}  // namespace

std::shared_ptr<Transport> NewCurlTransport(const TransportOptions& options) {
  return std::make_shared<CurlTransport>(options);
}

}  // namespace vexa::platform::http
