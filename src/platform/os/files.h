// Whole-file reading and writing with permissions, directory creation and file status.
#pragma once

#include <expected>
#include <string>

namespace vexa::platform::os {

// Callers treat a refused access differently from a missing file, so file errors keep their kind.
enum class FileErrorKind { NotFound, Permission, Other };

struct FileError {
  FileErrorKind kind = FileErrorKind::Other;
  std::string message;  // e.g. "open /x/config.json: Permission denied"
};

template <class T>
using FileResult = std::expected<T, FileError>;

// True when the path's status can be read (the path exists and is reachable).
bool PathExists(const std::string& path);

// True when the path names a directory.
bool IsDirectory(const std::string& path);

// Creates the directory and every missing parent with the given permission bits (before umask).
FileResult<void> MakeDirs(const std::string& path, unsigned mode);

// The whole contents of a regular file.
FileResult<std::string> ReadFile(const std::string& path);

// Writes the bytes to the file, creating it with the given permission bits or truncating it.
FileResult<void> WriteFile(const std::string& path, const std::string& bytes, unsigned mode);

}  // namespace vexa::platform::os
