// Appending to a file that may not exist yet, for logs that grow over several runs.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/files.h"

namespace vexa::platform::os {

// Appends the bytes to the end of the file, creating it with the given permission bits (before
// umask) when it does not exist. An existing file keeps its permissions.
FileResult<void> AppendFile(const std::string& path, std::string_view bytes, unsigned mode);

}  // namespace vexa::platform::os
