// One exchange of the libcurl transport: what its callbacks read and fill while libcurl runs it,
// and the steps that differ between the systems. Only the transport's own files include this.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/http/body_buffer.h"
#include "platform/http/composed_body.h"
#include "platform/http/curl_api.h"
#include "platform/http/server_check.h"
#include "platform/http/tls_trust.h"
#include "platform/http/trace.h"
#include "platform/http/transport.h"

namespace vexa::platform::http::internal {

// The header lines of a request as libcurl reads them: nodes of its list type over storage of
// our own. libcurl keeps the pointer to the first node and reads the list when it writes the
// request, which is after the connection is made; so the lines may change until then, and do
// when the headers come late.
class HeaderLines {
 public:
  HeaderLines() = default;
  HeaderLines(const HeaderLines&) = delete;
  HeaderLines& operator=(const HeaderLines&) = delete;

  // The lines of `headers`, and the entries that keep libcurl from adding an Accept,
  // Content-Type or Expect header of its own.
  void Set(const HeaderList& headers);
  curl_slist* First() { return &first_; }

 private:
  std::vector<std::string> lines_;
  std::vector<curl_slist> rest_;
  curl_slist first_{};
};

struct Exchange {
  explicit Exchange(std::size_t limit) : maxBodyBytes(limit), body(limit) {}

  const CurlApi* api = nullptr;
  CURL* handle = nullptr;
  std::string where;  // `GET "https://host/x": `, the start of every message
  std::string host;
  bool https = false;
  bool verify = true;
  const TrustSettings* trust = nullptr;
  // Set when the check of the server before sending refused it (Windows).
  std::optional<TlsRefusal> refusal;

  // The request, and its headers once they are known: at once, or from `late` into `pending`
  // (the request itself).
  const Request* request = nullptr;
  Request* pending = nullptr;
  LateHeaders* late = nullptr;
  bool decided = false;  // the headers are known, or the request was withdrawn
  bool withdrawn = false;
  std::optional<std::string> invalidHeader;  // why a late header could not be sent
  HeaderLines headerLines;

  // The trace, and the proxy of the exchange as the trace shows it.
  Trace* trace = nullptr;
  std::string shownProxy;
  std::optional<Trace::Started> started;  // set once the request is traced

  // The limit of an exchange whose headers come late runs from the moment they do: the wait for
  // them is not the server's time.
  std::chrono::milliseconds limit{0};
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::optional<std::string> timedOut;  // the message when the limit ended the exchange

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

  // Waits for the late headers, when there are any, and makes them the request's; false when
  // the request is not to be sent (withdrawn, or a header that cannot go on the wire).
  bool Decide();
  // Writes the request to the trace, once.
  void TraceRequest();
};

// libcurl reads each option as a long, a curl_off_t or a pointer; anything else handed to its
// variadic setter (an int, a bool) would be read wrongly, so only those get through.
template <class T>
void SetOption(const CurlApi& api, CURL* handle, CURLoption option, T value) {
  static_assert(
      std::is_same_v<T, long> || std::is_same_v<T, curl_off_t> || std::is_pointer_v<T> || std::is_null_pointer_v<T>,
      "libcurl options take a long, a curl_off_t or a pointer");
  api.easySetopt(handle, option, value);
}

// `s` without the blanks and line ends around it.
std::string Trim(std::string_view s);

// The callbacks, each with the exchange as its user data.
size_t OnHeader(char* data, size_t size, size_t count, void* user);
size_t OnBody(char* data, size_t size, size_t count, void* user);
size_t OnUpload(char* buffer, size_t size, size_t count, void* user);
int OnSeek(void* user, curl_off_t offset, int origin);
int OnProgress(void* user, curl_off_t receiveTotal, curl_off_t received, curl_off_t sendTotal, curl_off_t sent);
// Once the connection is there and before the request goes out.
int OnConnected(void* user, char*, char*, int, int);

// What differs between the systems.
//
// The TLS options of an exchange: the lowest version, and who checks the certificate.
void SetTlsOptions(Exchange& exchange);
// The check of an HTTPS server that the transport makes itself right after the handshake, before
// anything is sent: false when the server is refused (the reason in `exchange.refusal`). Where
// the TLS library makes the checks during the handshake, there is nothing left to check.
bool CheckServerBeforeSending(Exchange& exchange);

}  // namespace vexa::platform::http::internal
