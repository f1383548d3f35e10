// Appending to a file that may not exist yet, for logs that grow over several runs.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/files.h"

namespace vexa::platform::os {

// Appends the bytes to the end of the file, creating it with the given permission bits (before
// umask) when it does not exist; on Windows, bits that grant nothing to group and others (0600)
// give a new file the access list that admits the user alone. An existing file keeps its
// permissions. Errors carry the system's reason.
FileResult<void> AppendFile(const std::string& path, std::string_view bytes, unsigned mode);

}  // namespace vexa::platform::os
