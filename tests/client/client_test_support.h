// Helpers of the client tests: environment and working directory changed for one test, a clock
// the test moves by hand, and token server answers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/token_authenticator.h"
#include "platform/http/transport.h"
#include "platform/os/env.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vexa::client_tests {

using vexa::testing::ScopedEnv;

// No credentials file anywhere: the working directory and the home directory are an empty
// temporary directory, and ORVANE_CREDENTIALS_FILE is unset. Only the environment configures.
class IsolatedConfiguration {
 public:
  IsolatedConfiguration() : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.Path());
    env.Set("HOME", dir_.Path()).Unset("ORVANE_CREDENTIALS_FILE").Unset("VCAP_SERVICES");
  }
  ~IsolatedConfiguration() { std::filesystem::current_path(saved_); }
  IsolatedConfiguration(const IsolatedConfiguration&) = delete;
  IsolatedConfiguration& operator=(const IsolatedConfiguration&) = delete;

  ScopedEnv env;

 private:
  testing::TempDir dir_;
  std::filesystem::path saved_;
};

// A clock the test sets; read from any thread.
struct ManualClock {
  std::atomic<std::int64_t> now{1'000'000};
  core::Clock Fn() {
    return [this] { return now.load(); };
  }
};

// A token server's answer.
inline std::string IamTokenJson(const std::string& token, std::int64_t expiration, std::int64_t expiresIn = 3600) {
  return R"({"access_token":")" + token + R"(","refresh_token":"r","token_type":"Bearer","expires_in":)" +
         std::to_string(expiresIn) + R"(,"expiration":)" + std::to_string(expiration) + "}";
}

// A transport that answers token requests from a list; the answer marked `gated` is held back
// until the test opens the gate. Lets a test hold a background refresh at a known point.
class GatedTransport : public platform::http::Transport {
 public:
  struct Answer {
    std::string body;
    bool gated = false;
  };
  GatedTransport(std::vector<Answer> answers, std::function<void()> onDestroy = {})
      : answers_(std::move(answers)), onDestroy_(std::move(onDestroy)) {}
  ~GatedTransport() override {
    if (onDestroy_) onDestroy_();
  }

  platform::http::TransportResult<platform::http::Response> RoundTrip(const platform::http::Request&) override {
    std::unique_lock lock(mutex_);
    if (next_ >= answers_.size()) return std::unexpected(platform::http::Failure{{}, "no answer scripted"});
    const Answer answer = answers_[next_++];
    if (answer.gated) {
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return open_; });
    }
    platform::http::Response response;
    response.statusCode = 200;
    response.headers["Content-Type"] = {"application/json"};
    response.body = answer.body;
    return response;
  }

  // Waits until a request is held at the gate; false on timeout.
  bool WaitUntilHeld(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return held_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
  std::size_t next_ = 0;
  bool held_ = false;
  bool open_ = false;
  std::function<void()> onDestroy_;
};

// A flag that one thread sets and another waits for, with a bound.
class Signal {
 public:
  void Set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

}  // namespace vexa::client_tests
