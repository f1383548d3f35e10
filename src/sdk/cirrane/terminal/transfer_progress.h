// One line on standard error that shows how a long transfer goes: the bytes so far, the rate and,
// when the size is known, the percent. It appears only for a transfer that is large or slow, is
// redrawn a few times a second at most, and is wiped when the transfer ends, so that nothing of it
// stays on the screen. The caller decides whether standard error is a console at all.
//
//   Sending 123.4 MiB of 300.0 MiB (41%), 30.2 MiB/s
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/http/transport.h"

namespace vexa::sdk::cirrane::terminal {

class TransferProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Writer = std::function<void(std::string_view)>;

  // A transfer larger than this shows its progress at once; a smaller one after kPatience.
  static constexpr std::uint64_t kLargeTransfer = std::uint64_t{8} << 20;
  static constexpr std::chrono::milliseconds kPatience{1000};
  static constexpr std::chrono::milliseconds kRedrawEvery{150};

  // `write` gets the text to put on the console as it is; an empty clock reads the steady clock.
  explicit TransferProgressLine(Writer write, Clock clock = {});

  // Takes one report of the transport; a report with `done` ends the transfer.
  void Update(const platform::http::TransferProgress& progress);

 private:
  std::chrono::steady_clock::time_point now() const;
  std::string text(const platform::http::TransferProgress& progress, std::chrono::steady_clock::time_point at) const;

  Writer write_;
  Clock clock_;
  bool running_ = false;
  bool shown_ = false;
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point lastDrawn_{};
  std::size_t width_ = 0;  // columns of the line on the screen
};

// "512 B", "12.3 KiB", "123.4 MiB", "1.2 GiB".
std::string FormatByteCount(std::uint64_t bytes);

}  // namespace vexa::sdk::cirrane::terminal
