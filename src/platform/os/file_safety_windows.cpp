// Bounded reads of regular files, whole-file replacement and advisory file locks, Windows side.
#include <windows.h>
// windows.h names its own ReplaceFile as a macro, which would rename ours.
#undef ReplaceFile

#include "platform/os/files.h"
#include "platform/os/internal.h"
#include "platform/os/wide.h"

namespace vexa::platform::os {
namespace {

using internal::WindowsFileError;

FileError lastError(const std::string& op, const std::string& path) {
  return WindowsFileError(::GetLastError(), op, path);
}

bool writeAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
    DWORD n = 0;
    if (::WriteFile(file, bytes.data() + done, chunk, &n, nullptr) == 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

namespace internal {

// Links are not followed here: the file is replaced and locked under the name it is given.
std::string ReplacementTarget(const std::string& path) {
  return path;
}

}  // namespace internal

FileResult<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  const std::wstring wide = Widen(path);
  // Opening a folder fails with "access denied", which would read as a permission problem.
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::unexpected(WindowsFileError(ERROR_INVALID_FUNCTION, "read", path));
  // Opening does not wait: a pipe with no free instance fails with "pipe busy".
  HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(lastError("open", path));
  FileResult<std::string> out{std::string()};
  LARGE_INTEGER size{};
  // Pipes, consoles and devices such as NUL are not files on a disk; reading one could wait
  // for a writer or never end.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    out = std::unexpected(FileError{FileErrorKind::Other, internal::NotRegularFileText(path)});
  } else if (::GetFileSizeEx(file, &size) == 0) {
    out = std::unexpected(lastError("stat", path));
  } else if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    out = std::unexpected(FileError{FileErrorKind::Other, internal::FileTooLargeText(path, maxBytes)});
  } else {
    out->reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
      DWORD n = 0;
      if (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) == 0) {
        out = std::unexpected(lastError("read", path));
        break;
      }
      if (n == 0) break;
      // The file may grow while it is read.
      if (n > maxBytes - out->size()) {
        out = std::unexpected(FileError{FileErrorKind::Other, internal::FileTooLargeText(path, maxBytes)});
        break;
      }
      out->append(buffer, n);
    }
  }
  ::CloseHandle(file);
  return out;
}

FileResult<void> ReplaceFile(const std::string& path, const std::string& bytes, unsigned mode) {
  const std::string temporary = internal::TemporaryNameBeside(path, ::GetCurrentProcessId());
  const std::wstring wideTemporary = Widen(temporary);
  // The new file gets the access list that `mode` asks for, and keeps it through the move.
  HANDLE file = static_cast<HANDLE>(internal::CreateNewFile(temporary, mode));
  // Errors name the file the caller knows, not the temporary one.
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(lastError("open", path));
  const char* failed = nullptr;
  if (!writeAll(file, bytes))
    failed = "write";
  else if (::FlushFileBuffers(file) == 0)
    failed = "sync";
  if (failed != nullptr) {
    auto error = lastError(failed, path);
    ::CloseHandle(file);
    ::DeleteFileW(wideTemporary.c_str());
    return std::unexpected(error);
  }
  if (::CloseHandle(file) == 0) {
    auto error = lastError("close", path);
    ::DeleteFileW(wideTemporary.c_str());
    return std::unexpected(error);
  }
  const std::wstring target = Widen(path);
  // A reader that opened the file without sharing deletion holds off the replacement for the
  // moment of its read; a few tries outlast it.
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(wideTemporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
      return {};
    }
    const DWORD code = ::GetLastError();
    if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || attempt == 100) {
      ::DeleteFileW(wideTemporary.c_str());
      return std::unexpected(WindowsFileError(code, "rename", path));
    }
    ::Sleep(10);
  }
}

FileResult<FileLock> FileLock::Acquire(const std::string& path) {
  const std::string lockPath = path + ".lock";
  HANDLE file = ::CreateFileW(Widen(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(lastError("open", path));
  // Waits until the lock is free; closing the handle, also by the process ending, releases it.
  OVERLAPPED whole{};
  if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
    auto error = lastError("lock", path);
    ::CloseHandle(file);
    return std::unexpected(error);
  }
  return FileLock(reinterpret_cast<std::intptr_t>(file));
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

FileLock::~FileLock() {
  if (handle_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace vexa::platform::os
