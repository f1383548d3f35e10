// Bounded reads of regular files, whole-file replacement and advisory file locks, POSIX side.
#include "platform/os/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/internal.h"

namespace vexa::platform::os {
namespace {

std::string tooLarge(const std::string& path, std::size_t maxBytes) {
  return internal::FileTooLargeText(path, maxBytes);
}

std::string notRegular(const std::string& path) {
  return internal::NotRegularFileText(path);
}

std::string temporaryName(const std::string& path) {
  return internal::TemporaryNameBeside(path, static_cast<unsigned long>(::getpid()));
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

namespace internal {

// The file a link points to, so that replacing a linked configuration file keeps the link;
// the path itself when it does not exist yet.
std::string ReplacementTarget(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out(real);
  std::free(real);
  return out;
}

}  // namespace internal

FileResult<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  // Non-blocking, so that opening a FIFO without a writer returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(internal::PosixFileError(errno, "open", path));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    return std::unexpected(internal::PosixFileError(code, "stat", path));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::unexpected(internal::PosixFileError(EISDIR, "read", path));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(FileError{FileErrorKind::Other, notRegular(path)});
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return std::unexpected(FileError{FileErrorKind::Other, tooLarge(path, maxBytes)});
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  const auto read = internal::ReadAllFromFd(fd, path, out, maxBytes);
  ::close(fd);
  if (!read) return std::unexpected(read.error());
  // The file may grow while it is read.
  if (!*read) return std::unexpected(FileError{FileErrorKind::Other, tooLarge(path, maxBytes)});
  return out;
}

FileResult<void> ReplaceFile(const std::string& path, const std::string& bytes, unsigned mode) {
  const std::string target = internal::ReplacementTarget(path);
  const std::string temporary = temporaryName(target);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  // Errors name the file the caller knows, not the temporary one.
  if (fd < 0) return std::unexpected(internal::PosixFileError(errno, "open", path));
  auto fail = [&](const char* op, int code) -> FileResult<void> {
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(internal::PosixFileError(code, op, path));
  };
  // The umask may have narrowed the bits; the file gets exactly what was asked.
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail("chmod", errno);
  if (!internal::WriteAllToFd(fd, bytes)) return fail("write", errno);
  if (::fsync(fd) != 0) return fail("sync", errno);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(internal::PosixFileError(code, "close", path));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(internal::PosixFileError(code, "rename", path));
  }
  // The rename itself reaches the disk with the folder's entry.
  if (const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

FileResult<FileLock> FileLock::Acquire(const std::string& path) {
  const std::string lockPath = internal::ReplacementTarget(path) + ".lock";
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(internal::PosixFileError(errno, "open", path));
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int code = errno;
    ::close(fd);
    return std::unexpected(internal::PosixFileError(code, "lock", path));
  }
  return FileLock(fd);
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));  // closing releases the lock
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

FileLock::~FileLock() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
}

}  // namespace vexa::platform::os
