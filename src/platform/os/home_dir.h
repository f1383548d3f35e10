// The user's home directory and the local time zone, as the platform defines them.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::platform::os {

// Windows: HOMEDRIVE followed by HOMEPATH, or USERPROFILE when those two are empty.
// Elsewhere: HOME.
std::string UserHomeDir();

// The local zone's offset from UTC, in seconds east, at the given instant.
int32_t LocalUtcOffsetSeconds(int64_t unixSeconds);

}  // namespace vexa::platform::os
