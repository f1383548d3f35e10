#include "platform/os/append_file.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vexa::platform::os {

#ifdef _WIN32

FileResult<void> AppendFile(const std::string& path, std::string_view bytes, unsigned) {
  // Windows has no owner-only mode bits; the file gets the folder's access rules.
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) return std::unexpected(FileError{FileErrorKind::Other, "open " + path + ": cannot open for appending"});
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) return std::unexpected(FileError{FileErrorKind::Other, "write " + path + ": write failed"});
  return {};
}

#else

namespace {
FileError errorFrom(int code, const std::string& op, const std::string& path) {
  FileErrorKind kind = FileErrorKind::Other;
  if (code == ENOENT) kind = FileErrorKind::NotFound;
  if (code == EACCES || code == EPERM) kind = FileErrorKind::Permission;
  return FileError{kind, op + " " + path + ": " + std::strerror(code)};
}
}  // namespace

FileResult<void> AppendFile(const std::string& path, std::string_view bytes, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return std::unexpected(errorFrom(errno, "open", path));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return std::unexpected(errorFrom(code, "write", path));
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return std::unexpected(errorFrom(errno, "close", path));
  return {};
}

#endif

}  // namespace vexa::platform::os
