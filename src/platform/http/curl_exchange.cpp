// The libcurl callbacks of one exchange, and the step that waits for late headers.
#include "platform/http/curl_exchange.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace vexa::platform::http::internal {
namespace {

bool hasHeader(const HeaderList& headers, std::string_view canonicalName) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return CanonicalHeaderKey(header.first) == canonicalName; });
}

// The code of a status line ("HTTP/1.1 200 OK" -> 200); 0 when it has none.
int statusOf(std::string_view line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  int status = 0;
  const char* first = line.data() + space + 1;
  const auto [end, ec] = std::from_chars(first, line.data() + line.size(), status);
  return ec == std::errc() && end == first + 3 ? status : 0;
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

// The words libcurl uses when its own limit ends an exchange.
std::string timeoutText(std::chrono::steady_clock::duration elapsed, const TransferProgress& progress) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  std::string text =
      "Operation timed out after " + std::to_string(ms) + " milliseconds with " + std::to_string(progress.received);
  if (progress.receiveTotal > 0) text += " out of " + std::to_string(progress.receiveTotal);
  return text + " bytes received";
}

}  // namespace

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

void HeaderLines::Set(const HeaderList& headers) {
  lines_.clear();
  for (const auto& [name, value] : headers) {
    // "Name:" alone would tell libcurl to drop the header; "Name;" sends it empty.
    lines_.push_back(value.empty() ? name + ";" : name + ": " + value);
  }
  // libcurl adds these by itself unless told not to; the request says what is sent.
  for (const char* name : {"Accept", "Content-Type", "Expect"}) {
    if (!hasHeader(headers, name)) lines_.push_back(std::string(name) + ":");
  }
  rest_.assign(lines_.size() - 1, curl_slist{});
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    curl_slist& node = i == 0 ? first_ : rest_[i - 1];
    node.data = lines_[i].data();
    node.next = i + 1 < lines_.size() ? &rest_[i] : nullptr;
  }
}

bool Exchange::Decide() {
  if (decided) return !withdrawn && !invalidHeader;
  decided = true;
  if (late == nullptr) return true;
  auto given = late->Wait();
  if (!given) {
    withdrawn = true;
    return false;
  }
  for (const auto& [name, value] : *given) {
    if (auto ok = ValidateHeaderField(name, value); !ok) {
      invalidHeader = ok.error().Text();
      return false;
    }
  }
  pending->headers = std::move(*given);
  headerLines.Set(pending->headers);
  deadline = std::chrono::steady_clock::now() + limit;
  TraceRequest();
  return true;
}

void Exchange::TraceRequest() {
  if (trace == nullptr || started) return;
  started = trace->Request(*request, shownProxy);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim answer (100 Continue) was before it.
    exchange.response.headers.clear();
    exchange.headersDone = false;
    exchange.status = statusOf(line);
    if (exchange.keepRaw) {
      exchange.statusLine = Trim(line);
      exchange.rawHeaders.clear();
    }
  } else if (line == "\r\n" || line == "\n") {
    exchange.headersDone = true;
    if (!acceptAnnouncedLength(exchange, exchange.status)) return 0;  // stops the transfer here
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    exchange.response.headers[CanonicalHeaderKey(Trim(line.substr(0, colon)))].push_back(Trim(line.substr(colon + 1)));
    if (exchange.keepRaw) {
      exchange.rawHeaders.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
  }
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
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

size_t OnUpload(char* buffer, size_t size, size_t count, void* user) {
  const auto& exchange = *static_cast<Exchange*>(user);
  std::istream& in = *exchange.upload;
  in.read(buffer, static_cast<std::streamsize>(size * count));
  if (in.bad() || (exchange.composed != nullptr && exchange.composed->ReadFailure())) return CURL_READFUNC_ABORT;
  return static_cast<size_t>(in.gcount());
}

// libcurl rewinds the body when it must send it again; a stream that cannot go back says so,
// and libcurl then fails the exchange rather than send a body cut short.
int OnSeek(void* user, curl_off_t offset, int origin) {
  const auto& exchange = *static_cast<Exchange*>(user);
  if (origin != SEEK_SET || exchange.uploadStart < 0) return CURL_SEEKFUNC_CANTSEEK;
  std::istream& in = *exchange.upload;
  in.clear();
  return in.seekg(exchange.uploadStart + static_cast<std::streamoff>(offset)) ? CURL_SEEKFUNC_OK
                                                                              : CURL_SEEKFUNC_CANTSEEK;
}

int OnProgress(void* user, curl_off_t receiveTotal, curl_off_t received, curl_off_t sendTotal, curl_off_t sent) {
  auto& exchange = *static_cast<Exchange*>(user);
  // Before its headers are known, a late request is not under way: no progress, no limit; a
  // withdrawn one never was.
  if (!exchange.decided || exchange.withdrawn) return 0;
  const auto count = [](curl_off_t n) { return n > 0 ? static_cast<std::uint64_t>(n) : std::uint64_t{0}; };
  exchange.lastProgress = TransferProgress{.sent = count(sent),
                                           .sendTotal = count(sendTotal),
                                           .received = count(received),
                                           .receiveTotal = count(receiveTotal)};
  if (const auto now = std::chrono::steady_clock::now(); exchange.deadline && now > *exchange.deadline) {
    exchange.timedOut = timeoutText(now - (*exchange.deadline - exchange.limit), exchange.lastProgress);
    return 1;  // ends the exchange
  }
  if (exchange.progress != nullptr) (*exchange.progress)(exchange.lastProgress);
  return 0;
}

int OnConnected(void* user, char*, char*, int, int) {
  auto& exchange = *static_cast<Exchange*>(user);
  // A server that fails the check gets nothing, and is refused without waiting for the headers.
  if (!CheckServerBeforeSending(exchange)) return CURL_PREREQFUNC_ABORT;
  return exchange.Decide() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

}  // namespace vexa::platform::http::internal
