/*
 * Implements the file calls on POSIX descriptors and stat. The functions that return a FileResult
 * pass the errno of a failed call to PosixFileError, which picks the kind and builds the text.
 * ReadFile and WriteFile open and close the descriptor themselves and leave the transfer loops to
 * ReadAllFromFd and WriteAllToFd. Since a later system call may overwrite errno, it is copied
 * before any cleanup that runs ahead of the report.
 */
#include "platform/os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/internal.h"

namespace vexa::platform::os {
namespace internal {

FileError PosixFileError(int code, const std::string& op, const std::string& path) {
  FileErrorKind kind = FileErrorKind::Other;
  if (code == ENOENT) kind = FileErrorKind::NotFound;
  // Any other code keeps the kind Other, such as the ENOTDIR that MakeDirs passes in.
  if (code == EACCES || code == EPERM) kind = FileErrorKind::Permission;
  return FileError{kind, op + " " + path + ": " + std::strerror(code)};
}

bool WriteAllToFd(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the 6
    // from offset 4.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool SameFileName(std::string_view a, std::string_view b) {
  return a == b;
}

}  // namespace internal

namespace {
using internal::PosixFileError;
}  // namespace

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileResult<void> MakeDirs(const std::string& path, unsigned mode) {
  if (path.empty()) return {};
  struct stat st {};
  // stat follows links, so a link to a directory counts as present. A directory that is already
  // there keeps its permission bits.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(PosixFileError(ENOTDIR, "mkdir", path));
  }
  // Parents first; a trailing separator is not a component of its own.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.find_last_of('/');
  // A slash at index 0 means the parent is the root, which needs no creation. For "/a/b/" the
  // trimmed path is "/a/b", so the recursion handles "/a" and this call then makes "/a/b".
  if (slash != std::string::npos && slash > 0) {
    auto parent = MakeDirs(trimmed.substr(0, slash), mode);
    if (!parent) return parent;
  }
  if (::mkdir(trimmed.c_str(), static_cast<mode_t>(mode)) != 0) {
    // Copied because the stat below may change errno.
    const int code = errno;
    // Another process may have created it in the meantime.
    if (code == EEXIST && ::stat(trimmed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return std::unexpected(PosixFileError(code, "mkdir", trimmed));
  }
  return {};
}

FileResult<std::vector<std::string>> ListDirectory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return std::unexpected(PosixFileError(errno, "open", path));
  std::vector<std::string> names;
  for (;;) {
    // readdir leaves errno alone at the end of the folder, so a value left by an earlier call
    // would pass for a failure.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int code = errno;  // readdir's end and its failure look alike but for errno
  ::closedir(dir);
  if (code != 0) return std::unexpected(PosixFileError(code, "read", path));
  return names;
}

FileResult<void> RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(PosixFileError(errno, "remove", path));
  return {};
}

FileResult<std::string> ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(PosixFileError(errno, "open", path));
  std::string out;
  const auto read = internal::ReadAllFromFd(fd, path, out, out.max_size());
  ::close(fd);
  if (!read) return std::unexpected(read.error());
  return out;
}

FileResult<bool> internal::ReadAllFromFd(int fd, const std::string& path, std::string& out, std::size_t maxBytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(PosixFileError(errno, "read", path));
    }
    if (n == 0) return true;
    // Comparing with the room left avoids a sum that could overflow, but needs `out` to start no
    // longer than maxBytes. With a limit of 100 and 60 bytes held, a chunk of 41 returns false and
    // `out` stays at 60.
    if (static_cast<std::size_t>(n) > maxBytes - out.size()) return false;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool IsPrivateToUser(const std::string& path) {
  struct stat st {};
  // The mask 077 covers the group and other bits: 0600 leaves 0 and passes, 0640 leaves 040 and
  // does not. A failed stat also gives false.
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) == 0;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

FileResult<void> WriteFile(const std::string& path, const std::string& bytes, unsigned mode) {
  // The mode takes effect only when open creates the file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return std::unexpected(PosixFileError(errno, "open", path));
  if (!internal::WriteAllToFd(fd, bytes)) {
    const int code = errno;
    ::close(fd);
    return std::unexpected(internal::PosixFileError(code, "write", path));
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return std::unexpected(PosixFileError(errno, "close", path));
  return {};
}

}  // namespace vexa::platform::os
