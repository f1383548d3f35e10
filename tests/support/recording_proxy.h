// A recording HTTP proxy on 127.0.0.1 for tests: it notes every request that reaches it and
// passes it on to the target, plain (an absolute URL in the request line) or through a CONNECT
// tunnel. It can also refuse everything with a chosen status, as a proxy that wants
// credentials does. Every connection ends after one exchange, or, for a tunnel, when either
// side closes, the proxy stops, or nothing moves for a few seconds.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vexa::testing {

struct ProxiedRequest {
  std::string method;  // "CONNECT", "GET", "POST", ...
  std::string target;  // "127.0.0.1:4433" for CONNECT, the absolute URL otherwise
  std::vector<std::pair<std::string, std::string>> headers;
};

class RecordingProxy {
 public:
  // `refuseWith` 0 passes requests on; any other status answers every request with it.
  explicit RecordingProxy(int refuseWith = 0);
  ~RecordingProxy();
  RecordingProxy(const RecordingProxy&) = delete;
  RecordingProxy& operator=(const RecordingProxy&) = delete;

  // "http://127.0.0.1:<port>".
  std::string URL() const;
  std::vector<ProxiedRequest> Requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexa::testing
