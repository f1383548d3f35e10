/*
 * Converts between JSON integers and whole-second instants, looking up the local zone's offset
 * when reading and dropping it when writing.
 */
#include "sdk/common/types/unix_time.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/json/json.h"

#include "platform/os/home_dir.h"

namespace vexa::sdk::common::types {

UnixTime UnixTime::Local(int64_t seconds) {
  return UnixTime{seconds, platform::os::LocalUtcOffsetSeconds(seconds)};
}

nlohmann::json MarshalUnixTime(const UnixTime& time) {
  return time.Seconds;
}

Result<void> UnmarshalUnixTime(const nlohmann::json& value, UnixTime& time) {
  if (value.is_null()) return {};
  // Tested first because is_number_integer also holds for unsigned values. The bound keeps the
  // cast from turning negative: 9223372036854775807 is accepted, 9223372036854775808 fails.
  if (value.is_number_unsigned()) {
    const auto seconds = value.get<uint64_t>();
    if (seconds > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return Fail("json: cannot unmarshal number " + value.dump() + " into an int64");
    }
    time = UnixTime::Local(static_cast<int64_t>(seconds));
    return {};
  }
  if (value.is_number_integer()) {
    time = UnixTime::Local(value.get<int64_t>());
    return {};
  }
  // Fractions end here as well, even 5.0, since JSON holds them as floating-point numbers. The
  // time is left untouched on failure.
  return Fail(std::string("json: cannot unmarshal ") +
              std::string(platform::json::TypeName(platform::json::TypeOf(value), platform::json::kTypeWords)) + " " +
              value.dump() + " into an int64");
}

}  // namespace vexa::sdk::common::types
