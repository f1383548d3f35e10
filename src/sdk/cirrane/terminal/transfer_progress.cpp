#include "sdk/cirrane/terminal/transfer_progress.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "sdk/cirrane/terminal/colors.h"

namespace vexa::sdk::cirrane::terminal {
namespace {

std::string percentOf(std::uint64_t done, std::uint64_t total) {
  // Rounded down: 100% only once every byte is there.
  const std::uint64_t percent =
      done >= total ? 100 : static_cast<std::uint64_t>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
  return " (" + std::to_string(percent) + "%)";
}

// "<bytes>[ of <total> (<percent>%)][, <rate>/s]"
std::string amount(std::uint64_t bytes, std::uint64_t total, std::chrono::duration<double> elapsed) {
  std::string text = FormatByteCount(bytes);
  if (total > 0) text += " of " + FormatByteCount(total) + percentOf(bytes, total);
  if (elapsed.count() >= 0.05) {
    text += ", " + FormatByteCount(static_cast<std::uint64_t>(static_cast<double>(bytes) / elapsed.count())) + "/s";
  }
  return text;
}

}  // namespace

std::string FormatByteCount(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Switches unit where the rounded figure would reach 1024.
  while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

TransferProgressLine::TransferProgressLine(Writer write, Clock clock)
    : write_(std::move(write)), clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point TransferProgressLine::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

std::string TransferProgressLine::text(const platform::http::TransferProgress& p,
                                       std::chrono::steady_clock::time_point at) const {
  // The rate is taken over the whole exchange: simple, and steady enough to read.
  if (p.received > 0 || p.receiveTotal > 0) {
    return HeaderColor("Receiving") + " " + amount(p.received, p.receiveTotal, at - started_);
  }
  if (p.sendTotal > 0 && p.sent >= p.sendTotal) {
    return HeaderColor("Sent") + " " + FormatByteCount(p.sent) + ", waiting for the answer";
  }
  if (p.sent > 0 || p.sendTotal > 0) return HeaderColor("Sending") + " " + amount(p.sent, p.sendTotal, at - started_);
  return HeaderColor("Waiting for the answer");
}

void TransferProgressLine::Update(const platform::http::TransferProgress& p) {
  if (p.done) {
    // Spaces over the line, and back to its start: what is written next begins in column one.
    if (shown_) write_("\r" + std::string(width_, ' ') + "\r");
    running_ = shown_ = false;
    width_ = 0;
    return;
  }
  const auto at = now();
  if (!running_) {
    running_ = true;
    started_ = at;
  }
  if (!shown_) {
    const bool large = std::max({p.sent, p.sendTotal, p.received, p.receiveTotal}) > kLargeTransfer;
    if (!large && at - started_ < kPatience) return;
  } else if (at - lastDrawn_ < kRedrawEvery) {
    return;
  }
  const std::string line = text(p, at);
  const std::size_t width = StripEscapes(line).size();
  // A shorter line than the last one covers the rest of it with spaces.
  write_("\r" + line + std::string(width < width_ ? width_ - width : 0, ' '));
  width_ = std::max(width, width_);
  shown_ = true;
  lastDrawn_ = at;
}

}  // namespace vexa::sdk::cirrane::terminal
