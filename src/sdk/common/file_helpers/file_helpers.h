// File helpers of the plug-in kit: status, whole-file access and directories with the permission
// bits that the kit uses for the user's private configuration.
#pragma once

#include <cstddef>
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
FileResult<void> WriteFile(const std::string& path, const std::string& bytes, unsigned mode = kPrivateFileMode);

// Configuration files are small: a larger file is not one, and must not fill the memory.
inline constexpr std::size_t kMaxConfigFileBytes = std::size_t{16} << 20;
// The file when it is a regular file within kMaxConfigFileBytes; a FIFO or a device is refused
// at once.
FileResult<std::string> ReadConfigFile(const std::string& path);

// The advisory lock that every writer of a configuration file holds.
using platform::os::FileLock;
// Writes a configuration file in one step (a new file renamed over the old one) with exactly
// `mode`, for the writer that holds the file's lock (`held`, taken on `path`). Contents larger
// than ReadConfigFile accepts are refused before anything is written, so the old file stays
// readable. Before the new file is made, the new files of earlier writers that died before
// their rename are removed: under the lock, no live writer has one.
FileResult<void> ReplaceConfigFile(const FileLock& held, const std::string& path, const std::string& bytes,
                                   unsigned mode = kPrivateFileMode);

}  // namespace vexa::sdk::common::file_helpers
