// Whole-file reading and writing with permissions, directory creation and file status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The names of the entries of a folder, without "." and "..", in no particular order.
FileResult<std::vector<std::string>> ListDirectory(const std::string& path);

// Removes a file (a folder is refused).
FileResult<void> RemoveFile(const std::string& path);

// The whole contents of a regular file.
FileResult<std::string> ReadFile(const std::string& path);

// Writes the bytes to the file, creating it with the given permission bits or truncating it.
// On Windows, bits that grant nothing to group and others (0600, 0700) create the file or
// directory with an access list that admits the user alone.
FileResult<void> WriteFile(const std::string& path, const std::string& bytes, unsigned mode);

// The whole contents of `path` when it is a regular file of at most `maxBytes` bytes. Anything
// else is refused at once, without waiting: a FIFO (whose open would block until a writer
// came), a device such as /dev/zero, a directory, or a larger file. Links are followed.
FileResult<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes);

// Replaces the file's contents in one step: the bytes go to a new file in the same folder,
// which is flushed to disk and then renamed over `path`. A reader, or the next run after a
// crash, finds the old contents or the new ones, never a part. The file ends with exactly the
// permission bits `mode` (not widened by the umask).
FileResult<void> ReplaceFile(const std::string& path, const std::string& bytes, unsigned mode);

// Removes the new files that ReplaceFile of `path` made and never renamed because its process
// died: the files beside the one it replaces that are named as it names them
// (`<name>.tmp-<digits>-<digits>-<digits>`; on Windows the name compares ignoring case). Only for
// a caller that holds the FileLock of `path`, of a file whose every writer holds that lock across
// ReplaceFile: then no such file belongs to a live writer. Goes on past a file that cannot be
// removed and returns the first failure.
FileResult<void> RemoveAbandonedTemporaries(const std::string& path);

// An advisory lock for read-modify-write of `path` across processes, held on the lock file
// `path` + ".lock" (created with 0600) until the object is destroyed. Every writer of the file
// takes it; readers need not, since writes replace the file in one step.
class FileLock {
 public:
  // Waits until the lock is free.
  static FileResult<FileLock> Acquire(const std::string& path);
  FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  static constexpr std::intptr_t kNone = -1;
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kNone;  // a descriptor, or a HANDLE on Windows
};

// True when no one but the current user can reach the path: on POSIX systems no group or other
// permission bits; on Windows a protected access list whose entries all name the user.
bool IsPrivateToUser(const std::string& path);

// std::fopen for a UTF-8 path (on Windows the narrow name would go through the ANSI code page).
// Sets errno on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Paths are UTF-8 text everywhere in the program; these convert at the edge to the standard
// library's path type, which on Windows holds UTF-16.
std::filesystem::path NativePath(std::string_view utf8);
std::string Utf8Path(const std::filesystem::path& path);

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// dir joined with name by the system's separator (a backslash on Windows), as std::filesystem does.
std::string JoinPath(std::string_view dir, std::string_view name);
// The path without its last element ("/a/b" -> "/a", "C:\a\b" -> "C:\a"); empty for a bare name.
std::string ParentDir(std::string_view path);
// The working directory; nullopt when it cannot be read.
std::optional<std::string> CurrentDir();

}  // namespace vexa::platform::os
