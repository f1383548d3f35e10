#include "platform/os/append_file.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#else
#include <fcntl.h>
#include <unistd.h>

#include "platform/os/internal.h"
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

FileResult<void> AppendFile(const std::string& path, std::string_view bytes, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return std::unexpected(internal::PosixFileError(errno, "open", path));
  if (!internal::WriteAllToFd(fd, bytes)) {
    const int code = errno;
    ::close(fd);
    return std::unexpected(internal::PosixFileError(code, "write", path));
  }
  if (::close(fd) != 0) return std::unexpected(internal::PosixFileError(errno, "close", path));
  return {};
}

#endif

}  // namespace vexa::platform::os
