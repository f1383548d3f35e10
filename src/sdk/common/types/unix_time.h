// A point in time that JSON carries as whole seconds since 1970-01-01 UTC.
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "platform/result.h"

namespace vexa::sdk::common::types {

struct UnixTime {
  int64_t Seconds = 0;    // since 1970-01-01T00:00:00Z
  int32_t UtcOffset = 0;  // seconds east of UTC of the zone the time is seen in

  // The instant, seen in the local zone.
  static UnixTime Local(int64_t seconds);

  friend bool operator==(const UnixTime&, const UnixTime&) = default;
};

// Written as the number of seconds.
nlohmann::json MarshalUnixTime(const UnixTime& time);
// Reads a whole number of seconds into a local time; null leaves the time unchanged. Any other
// value (a fraction, a text) fails.
[[nodiscard]] Result<void> UnmarshalUnixTime(const nlohmann::json& value, UnixTime& time);

}  // namespace vexa::sdk::common::types
