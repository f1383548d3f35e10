/*
 * Hands the headers of a request to a thread that waits for them. Giving and withdrawing settle
 * the same flag under one mutex, and the first of them wins.
 */
#include <utility>

#include "platform/http/transport.h"

namespace vexa::platform::http {

void LateHeaders::Give(HeaderList headers) {
  {
    std::lock_guard lock(mutex_);
    if (decision_) return;  // decided once
    decision_ = true;
    headers_ = std::move(headers);
  }
  decided_.notify_all();
}

void LateHeaders::Withdraw() {
  {
    std::lock_guard lock(mutex_);
    if (decision_) return;
    decision_ = true;
  }
  decided_.notify_all();
}

std::optional<HeaderList> LateHeaders::Wait() {
  std::unique_lock lock(mutex_);
  // The condition also covers a decision made before the wait began.
  decided_.wait(lock, [this] { return decision_; });
  // Empty after Withdraw, which leaves headers_ untouched.
  return headers_;
}

TransportResult<Response> Transport::RoundTripWhenReady(Request request, LateHeaders& late) {
  auto headers = late.Wait();
  if (!headers) {
    return std::unexpected(Failure{FailureKind::kWithdrawn, "the request was called off before it was sent"});
  }
  request.headers = std::move(*headers);
  return RoundTrip(request);
}

}  // namespace vexa::platform::http
