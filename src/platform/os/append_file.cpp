/*
 * Opens the file for appending, writes the bytes and closes it again within one call, once for
 * Windows and once for POSIX systems; empty bytes still open the file, and so create it. A failed
 * write leaves the part already appended in place, so a retry with the whole text can repeat its
 * start.
 */
#include "platform/os/append_file.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>

#include "platform/os/internal.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include "platform/os/internal.h"
#endif

namespace vexa::platform::os {

#ifdef _WIN32

FileResult<void> AppendFile(const std::string& path, std::string_view bytes, unsigned mode) {
  HANDLE file = static_cast<HANDLE>(internal::OpenForAppend(path, mode));
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(internal::WindowsFileError(::GetLastError(), "open", path));
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit count, so longer input goes in pieces of at most 1 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (::WriteFile(file, bytes.data(), chunk, &written, nullptr) == 0) {
      // Saved first, since CloseHandle may overwrite it.
      const DWORD code = ::GetLastError();
      ::CloseHandle(file);
      return std::unexpected(internal::WindowsFileError(code, "write", path));
    }
    bytes.remove_prefix(written);
  }
  if (::CloseHandle(file) == 0) return std::unexpected(internal::WindowsFileError(::GetLastError(), "close", path));
  return {};
}

#else

FileResult<void> AppendFile(const std::string& path, std::string_view bytes, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return std::unexpected(internal::PosixFileError(errno, "open", path));
  if (!internal::WriteAllToFd(fd, bytes)) {
    // Saved first, since close may change errno.
    const int code = errno;
    ::close(fd);
    return std::unexpected(internal::PosixFileError(code, "write", path));
  }
  if (::close(fd) != 0) return std::unexpected(internal::PosixFileError(errno, "close", path));
  return {};
}

#endif

}  // namespace vexa::platform::os
