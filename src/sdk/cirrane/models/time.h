// A point in time with the zone offset it was read or made in, written as RFC 3339 text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace vexa::sdk::cirrane::models {

struct Time {
  // 0001-01-01T00:00:00Z, the zero time that "no login yet" is stored as.
  static constexpr int64_t kZeroSeconds = -62135596800;

  int64_t seconds = kZeroSeconds;  // since 1970-01-01T00:00:00Z
  int32_t nanos = 0;               // 0..999999999
  int32_t offset = 0;              // zone offset, seconds east of UTC

  bool IsZero() const { return seconds == kZeroSeconds && nanos == 0; }
  // The instant in UTC.
  static Time Unix(int64_t seconds, int32_t nanos = 0) { return Time{seconds, nanos, 0}; }
  // The instant in the local zone.
  static Time UnixLocal(int64_t seconds);

  // Same instant (the zone does not matter).
  bool Equal(const Time& other) const { return seconds == other.seconds && nanos == other.nanos; }
  friend bool operator==(const Time&, const Time&) = default;
};

// "2006-01-02T15:04:05.999999999Z07:00" with trailing zeros of the fraction dropped; fails for
// years outside 0..9999, which the text form cannot hold.
Result<std::string> FormatRFC3339(const Time& time);
Result<Time> ParseRFC3339(const std::string& text);

}  // namespace vexa::sdk::cirrane::models
