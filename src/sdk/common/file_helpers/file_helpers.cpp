/*
 * Passes file work on to the platform layer and adds the rules for configuration files: the same
 * size limit for reading and for replacing, and a replacement only by the holder of the lock.
 */
#include "sdk/common/file_helpers/file_helpers.h"

namespace vexa::sdk::common::file_helpers {

bool FileExists(const std::string& path) {
  return platform::os::PathExists(path);
}

std::string DirName(const std::string& path) {
  return platform::os::ParentDir(path);
}

FileResult<void> MkdirAll(const std::string& path, unsigned mode) {
  return platform::os::MakeDirs(path, mode);
}

FileResult<std::string> ReadFile(const std::string& path) {
  return platform::os::ReadFile(path);
}

FileResult<void> WriteFile(const std::string& path, const std::string& bytes, unsigned mode) {
  return platform::os::WriteFile(path, bytes, mode);
}

FileResult<std::string> ReadConfigFile(const std::string& path) {
  return platform::os::ReadRegularFile(path, kMaxConfigFileBytes);
}

// The lock is not looked at here: the caller must have taken it on `path`, or the clean-up below
// could remove the new file of a writer that is still at work.
FileResult<void> ReplaceConfigFile(const FileLock& /*held*/, const std::string& path, const std::string& bytes,
                                   unsigned mode) {
  // Exactly kMaxConfigFileBytes still passes. The check stands before the clean-up, so a refused
  // write changes nothing on disk.
  if (bytes.size() > kMaxConfigFileBytes) {
    return std::unexpected(FileError{FileErrorKind::Other, "write " + path + ": the file would be larger than " +
                                                               std::to_string(kMaxConfigFileBytes) + " bytes"});
  }
  // A leftover that cannot be removed now is tried again at the next write; it must not stop
  // this one.
  (void)platform::os::RemoveAbandonedTemporaries(path);
  return platform::os::ReplaceFile(path, bytes, mode);
}

}  // namespace vexa::sdk::common::file_helpers
