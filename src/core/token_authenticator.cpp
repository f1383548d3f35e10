#include "core/token_authenticator.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <system_error>
#include <thread>
#include <utility>

#include "core/detailed_response.h"
#include "core/helpers.h"

namespace vexa::core {

std::string RequiredPropertyMessage(std::string_view property) {
  return "The " + std::string(property) + " property is required but was not specified.";
}

// ---------------------------------------------------------------------------------------------
// TokenManager

namespace {
// What the caller of GetToken may learn about a refresh it just started.
struct RefreshOutcome {
  std::atomic<bool> done{false};
  std::optional<CallError> error;  // written before `done` is set
};
}  // namespace

struct TokenManager::State {
  TokenLocks* locks = nullptr;
  Clock clock;
  Fetch fetch;

  // Guards only the swap of the record pointer: readers see the old or the new whole record.
  mutable std::mutex dataMutex;
  std::shared_ptr<TokenData> data;

  mutable std::mutex backgroundMutex;
  mutable std::condition_variable backgroundDone;
  int running = 0;
  int started = 0;

  std::int64_t Now() const { return clock ? clock() : GetCurrentTime(); }

  std::shared_ptr<TokenData> Load() const {
    std::lock_guard lock(dataMutex);
    return data;
  }
  void Store(TokenData fresh) {
    auto record = std::make_shared<TokenData>(std::move(fresh));
    std::lock_guard lock(dataMutex);
    data = std::move(record);
  }

  bool IsValid(const std::shared_ptr<TokenData>& record) const {
    return record != nullptr && !record->AccessToken.empty() && Now() < record->Expiration;
  }

  // getTokenData: a failed fetch leaves the cache as it was.
  CallResult<void> GetTokenData() {
    auto fetched = fetch();
    if (!fetched) return std::unexpected(std::move(fetched.error()));
    Store(std::move(*fetched));
    return {};
  }

  CallResult<void> SynchronizedRequestToken() {
    std::lock_guard lock(locks->tokenRequest);
    if (IsValid(Load())) return {};  // another caller fetched it meanwhile
    return GetTokenData();
  }

  // At most one background refresh per 60 seconds while the token stays valid. The next
  // chance is counted from now: counted from the old refresh time, a caller that comes long
  // after it would start one refresh per call until the two met.
  bool NeedsRefresh() {
    std::lock_guard lock(locks->refresh);
    auto record = Load();
    if (record == nullptr) return false;
    const std::int64_t now = Now();
    if (record->RefreshTime >= 0 && now > record->RefreshTime) {
      record->RefreshTime = now + 60;
      return true;
    }
    return false;
  }

  // Starts a background refresh; returns its error only when it has already failed by the
  // time the caller looks, right after starting it.
  static std::optional<CallError> StartBackgroundRefresh(const std::shared_ptr<State>& state);
};

TokenManager::TokenManager(TokenLocks& locks, Clock clock, Fetch fetch) : state_(std::make_shared<State>()) {
  state_->locks = &locks;
  state_->clock = std::move(clock);
  state_->fetch = std::move(fetch);
}

CallResult<std::string> TokenManager::GetToken() {
  // A caller with a valid token goes on with the one it found, whether or not a background
  // refresh it starts has ended by the time it returns.
  auto record = state_->Load();
  if (!state_->IsValid(record)) {
    if (auto fetched = state_->SynchronizedRequestToken(); !fetched) {
      return std::unexpected(std::move(fetched.error()));
    }
    record = state_->Load();
  } else if (state_->NeedsRefresh()) {
    if (auto failed = State::StartBackgroundRefresh(state_)) return std::unexpected(std::move(*failed));
  }
  if (record == nullptr || record->AccessToken.empty()) return FailCall(ERRORMSG_GET_TOKEN);
  return record->AccessToken;
}

CallResult<void> TokenManager::Authorize(Request& request) {
  auto token = GetToken();
  if (!token) return std::unexpected(std::move(token.error()));
  request.SetHeader("Authorization", "Bearer " + *token);
  return {};
}

std::optional<TokenData> TokenManager::Current() const {
  std::lock_guard lock(state_->locks->refresh);  // RefreshTime advances under this lock
  auto record = state_->Load();
  if (record == nullptr) return std::nullopt;
  return *record;
}

bool TokenManager::HasValidToken() const {
  return state_->IsValid(state_->Load());
}

bool TokenManager::WaitForBackgroundRefresh(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->backgroundMutex);
  return state_->backgroundDone.wait_for(lock, timeout, [&] { return state_->running == 0; });
}

int TokenManager::BackgroundRefreshesStarted() const {
  std::lock_guard lock(state_->backgroundMutex);
  return state_->started;
}

std::optional<CallError> TokenManager::State::StartBackgroundRefresh(const std::shared_ptr<State>& state) {
  auto outcome = std::make_shared<RefreshOutcome>();
  {
    std::lock_guard lock(state->backgroundMutex);
    ++state->running;
    ++state->started;
  }
  try {
    // The thread owns a reference to the state, so the authenticator may be destroyed (or the
    // process may end through _Exit) while the token server is still answering.
    std::thread([state, outcome] {
      auto refreshed = state->GetTokenData();
      if (!refreshed) outcome->error = std::move(refreshed.error());
      outcome->done.store(true, std::memory_order_release);
      std::lock_guard lock(state->backgroundMutex);
      --state->running;
      state->backgroundDone.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the current token is still valid, so the refresh simply waits for
    // the next chance.
    std::lock_guard lock(state->backgroundMutex);
    --state->running;
    state->backgroundDone.notify_all();
    return std::nullopt;
  }
  if (outcome->done.load(std::memory_order_acquire) && outcome->error) return outcome->error;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The token request

std::shared_ptr<platform::http::Transport> TokenEndpointClient::Transport() {
  std::lock_guard lock(clientMutex);
  if (client == nullptr) {
    platform::http::TransportOptions options;  // the process default limit: 30 seconds
    options.verifyCertificates = !disableSSLVerification;
    client = platform::http::NewCurlTransport(options);
  }
  return client;
}

CallResult<std::string> SendTokenRequest(TokenEndpointClient& endpoint, const Request& request,
                                         const std::vector<std::string>& secrets) {
  auto sent = endpoint.Transport()->RoundTrip(ToTransportRequest(request));
  if (!sent) return FailCall(RedactSecrets(sent.error().message, secrets));
  platform::http::Response& answer = *sent;
  if (answer.statusCode >= 200 && answer.statusCode <= 299) {
    // A body cut short does not decode; the caller then reports that no token came back.
    if (answer.bodyError) return std::string();
    return std::move(answer.body);
  }
  auto response = std::make_shared<DetailedResponse>();
  response->StatusCode = answer.statusCode;
  response->Headers = std::move(answer.headers);
  std::string body = RedactSecrets(std::move(answer.body), secrets);
  response->RawResult = Bytes(body.begin(), body.end());
  // The server's body, taken literally; an empty body would leave nothing to read.
  std::string text = body.empty() ? platform::http::StatusText(answer.statusCode) : std::move(body);
  return std::unexpected(NewAuthenticationError(std::move(response), Error(std::move(text))));
}

std::string RedactSecrets(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (secret.size() < kMinRedactedSecret) continue;
    for (const std::string& form : platform::text::EchoForms(secret)) {
      for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 3)) {
        text.replace(at, form.size(), "***");
      }
    }
  }
  return text;
}

void ReplaceHeader(core::Headers& headers, const std::string& name, std::string value) {
  const std::string canonical = platform::http::CanonicalHeaderKey(name);
  for (auto it = headers.begin(); it != headers.end();) {
    if (platform::http::CanonicalHeaderKey(it->first) == canonical) {
      it = headers.erase(it);
    } else {
      ++it;
    }
  }
  headers[name] = {std::move(value)};
}

std::string BasicAuthorization(const std::string& user, const std::string& password) {
  return "Basic " + Base64Encode(user + ":" + password);
}

}  // namespace vexa::core
