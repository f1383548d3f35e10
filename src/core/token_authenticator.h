// The machinery that the token authenticators (IAM, Vessara) share: the cached token record,
// the validity and refresh tests, the synchronous fetch under the token-request lock, the
// background refresh on a thread of its own, and the helpers for the token request itself.
//
// Settings and the token slot live in a State owned through a shared pointer, so a background
// refresh that is still waiting for the token server when its authenticator is destroyed (or
// when the process ends) keeps what it uses alive and never touches freed memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/call_error.h"
#include "core/request.h"
#include "platform/http/transport.h"
#include "platform/result.h"
#include "platform/text/text.h"

namespace vexa::core {

inline constexpr const char* ERRORMSG_GET_TOKEN = "Error while trying to get access token";
inline constexpr const char* ERRORMSG_PARSE_TOKEN = "Error while trying to parse access token!";
inline constexpr const char* ERRORMSG_PROPS_MAP_NIL = "The 'properties' map cannot be nil.";

// "The <property> property is required but was not specified."
std::string RequiredPropertyMessage(std::string_view property);

// Seconds since 1970-01-01 UTC; tests inject their own.
using Clock = std::function<std::int64_t()>;

// A cached token: created whole from a token server's answer and replaced whole.
struct TokenData {
  std::string AccessToken;
  std::int64_t RefreshTime = 0;  // from then on a background refresh is due
  std::int64_t Expiration = 0;   // from then on the token is fetched synchronously
};

// The two locks that all authenticators of one kind share.
struct TokenLocks {
  std::mutex tokenRequest;  // held for the re-check and fetch of a synchronous request
  std::mutex refresh;       // held for the test-and-advance of the refresh time
};

// The token cache of one authenticator.
class TokenManager {
 public:
  // Fetches a new token record from the token server. Runs on the caller's thread or on a
  // background thread; it must not refer to the authenticator object itself.
  using Fetch = std::function<CallResult<TokenData>()>;

  // `locks` must outlive every manager and every refresh (the authenticators keep theirs in
  // never-destroyed storage). An empty clock reads the system time.
  TokenManager(TokenLocks& locks, Clock clock, Fetch fetch);

  // The cached token, fetched synchronously when there is no valid one; starts a background
  // refresh when one is due.
  [[nodiscard]] CallResult<std::string> GetToken();

  // Sets the request's Authorization header to "Bearer " and the token from GetToken().
  [[nodiscard]] CallResult<void> Authorize(Request& request);

  // A copy of the current record (nullopt before the first token).
  std::optional<TokenData> Current() const;
  // Whether GetToken() would answer from the cache, without asking the token server first.
  bool HasValidToken() const;

  // Waits until no background refresh of this manager is running; false on timeout. For tests
  // and for callers that want an orderly end.
  bool WaitForBackgroundRefresh(std::chrono::milliseconds timeout) const;
  // The number of background refreshes started so far.
  int BackgroundRefreshesStarted() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Everything the token authenticators need to send their token request: the settings copied at
// construction and the HTTP client, created at first use and then kept.
struct TokenEndpointClient {
  bool disableSSLVerification = false;
  std::shared_ptr<platform::http::Transport> client;  // may be given; else created on first use
  std::mutex clientMutex;

  std::shared_ptr<platform::http::Transport> Transport();
};

// Sends a token request. 2xx gives the body; any other status gives an AuthenticationError
// whose response carries status, headers and the body as RawResult and whose text is the
// body (the reason phrase when the body is empty). Transport failures give their text. The
// texts that come from the server or the transport have `secrets` replaced by "***", in case
// the token server echoes a credential.
[[nodiscard]] CallResult<std::string> SendTokenRequest(TokenEndpointClient& endpoint, const Request& request,
                                                       const std::vector<std::string>& secrets);

// Replaces every occurrence of the given secrets by "***". Secrets shorter than
// kMinRedactedSecret characters are left alone: they cannot be told apart from ordinary text.
inline constexpr std::size_t kMinRedactedSecret = 4;
std::string RedactSecrets(std::string text, const std::vector<std::string>& secrets);

// Sets the header under `name` exactly, dropping any value stored under another spelling of it.
void ReplaceHeader(core::Headers& headers, const std::string& name, std::string value);

// "Basic " + Base64(user ":" password).
std::string BasicAuthorization(const std::string& user, const std::string& password);

using platform::text::Base64Encode;

}  // namespace vexa::core
