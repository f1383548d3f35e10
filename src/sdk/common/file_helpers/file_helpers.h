// File helpers of the plug-in kit: status, whole-file access and directories with the permission
// bits that the kit uses for the user's private configuration.
#pragma once

#include <string>

#include "platform/os/files.h"

namespace vexa::sdk::common::file_helpers {

using platform::os::FileError;
using platform::os::FileErrorKind;
using platform::os::FileResult;

// Configuration may hold login tokens: directories are private to the user, files too.
inline constexpr unsigned kPrivateDirMode = 0700;
inline constexpr unsigned kPrivateFileMode = 0600;

// True when the file's status can be read.
bool FileExists(const std::string& path);

// The directory part of a path ("" when it has none).
std::string DirName(const std::string& path);

FileResult<void> MkdirAll(const std::string& path, unsigned mode = kPrivateDirMode);
FileResult<std::string> ReadFile(const std::string& path);
FileResult<void> WriteFile(const std::string& path, const std::string& bytes,
                           unsigned mode = kPrivateFileMode);

}  // namespace vexa::sdk::common::file_helpers
