// Files through the UTF-16 API, so that names outside the ANSI code page work. Error texts
// carry the system's own reason, as Windows programs show it.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/internal.h"
#include "platform/os/wide.h"

namespace vexa::platform::os {
namespace {

std::string systemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD n = ::FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0) {
    n = ::FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  }
  if (n == 0 || text == nullptr) return "Windows error " + std::to_string(code);
  std::wstring message(text, n);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  return Narrow(message);
}

FileError errorFrom(DWORD code, const std::string& op, const std::string& path) {
  FileErrorKind kind = FileErrorKind::Other;
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) kind = FileErrorKind::NotFound;
  if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) kind = FileErrorKind::Permission;
  return FileError{kind, op + " " + path + ": " + systemMessage(code)};
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Closes now, so that a failure can be reported.
  bool close() {
    const bool ok = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// Security attributes that admit the current user alone, with full access, and keep the
// parent's entries out: the Windows form of 0600 and 0700. Folders pass the entry on to what
// is created inside them. Empty when the user cannot be determined; the object then gets the
// parent's entries, which in the user's profile admit the user, SYSTEM and administrators.
// The TOKEN_USER record of the process (the user's SID inside); empty when it cannot be read.
std::vector<unsigned char> currentUser() {
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) == 0) buffer.clear();
  ::CloseHandle(token);
  return buffer;
}

PSID userSid(std::vector<unsigned char>& user) {
  return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

class PrivateSecurity {
 public:
  explicit PrivateSecurity(bool folder) {
    const std::wstring sddl = internal::PrivateDescriptorText(folder);
    if (!sddl.empty() && ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                                &descriptor_, nullptr) == 0) {
      descriptor_ = nullptr;
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  ~PrivateSecurity() {
    if (descriptor_ != nullptr) ::LocalFree(descriptor_);
  }
  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;
  SECURITY_ATTRIBUTES* get() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

bool isPrivate(unsigned mode) {
  return (mode & 077) == 0;
}

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool isDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool PathExists(const std::string& path) {
  return !path.empty() && ::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FileResult<void> MakeDirs(const std::string& path, unsigned mode) {
  if (path.empty()) return {};
  const std::wstring wide = Widen(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
    return std::unexpected(errorFrom(ERROR_DIRECTORY, "mkdir", path));
  }
  // Parents first; a trailing separator is not a component of its own. Roots ("C:\",
  // "\\server\share") exist, so the walk up stops before them.
  std::string trimmed = path;
  while (trimmed.size() > 1 && isSeparator(trimmed.back())) trimmed.pop_back();
  size_t cut = trimmed.size();
  while (cut > 0 && !isSeparator(trimmed[cut - 1])) --cut;
  if (cut > 1) {
    std::string parent = trimmed.substr(0, cut);
    while (parent.size() > 1 && isSeparator(parent.back()) && parent[parent.size() - 2] != ':') parent.pop_back();
    if (parent != trimmed) {
      auto made = MakeDirs(parent, mode);
      if (!made) return made;
    }
  }
  PrivateSecurity security(true);
  const std::wstring target = Widen(trimmed);
  if (::CreateDirectoryW(target.c_str(), isPrivate(mode) ? security.get() : nullptr) == 0) {
    const DWORD code = ::GetLastError();
    // Another process may have created it in the meantime.
    if (code == ERROR_ALREADY_EXISTS && isDirectory(target)) return {};
    return std::unexpected(errorFrom(code, "mkdir", trimmed));
  }
  return {};
}

FileResult<std::vector<std::string>> ListDirectory(const std::string& path) {
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = Widen(JoinPath(path, "*"));
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // Only the root folder of a drive can be empty; every other one holds "." and "..".
    if (code == ERROR_FILE_NOT_FOUND) return names;
    return std::unexpected(errorFrom(code, "open", path));
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (::FindNextFileW(search, &found) != 0);
  const DWORD code = ::GetLastError();
  ::FindClose(search);
  if (code != ERROR_NO_MORE_FILES) return std::unexpected(errorFrom(code, "read", path));
  return names;
}

FileResult<void> RemoveFile(const std::string& path) {
  if (::DeleteFileW(Widen(path).c_str()) == 0) return std::unexpected(errorFrom(::GetLastError(), "remove", path));
  return {};
}

FileResult<std::string> ReadFile(const std::string& path) {
  const std::wstring wide = Widen(path);
  // Opening a folder fails with "access denied", which would read as a permission problem.
  if (isDirectory(wide)) return std::unexpected(errorFrom(ERROR_INVALID_FUNCTION, "read", path));
  Handle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(errorFrom(::GetLastError(), "open", path));
  std::string out;
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) == 0) {
      return std::unexpected(errorFrom(::GetLastError(), "read", path));
    }
    if (n == 0) break;
    out.append(buffer, n);
  }
  return out;
}

FileResult<void> WriteFile(const std::string& path, const std::string& bytes, unsigned mode) {
  PrivateSecurity security(false);
  // OPEN_ALWAYS and truncation rather than CREATE_ALWAYS, which refuses hidden files and
  // replaces the attributes of an existing one.
  Handle file(::CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            isPrivate(mode) ? security.get() : nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(errorFrom(::GetLastError(), "open", path));
  if (::SetEndOfFile(file.get()) == 0) return std::unexpected(errorFrom(::GetLastError(), "open", path));
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t left = bytes.size() - done;
    const DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
    DWORD n = 0;
    if (::WriteFile(file.get(), bytes.data() + done, chunk, &n, nullptr) == 0) {
      return std::unexpected(errorFrom(::GetLastError(), "write", path));
    }
    done += n;
  }
  if (!file.close()) return std::unexpected(errorFrom(::GetLastError(), "close", path));
  return {};
}

bool IsPrivateToUser(const std::string& path) {
  auto user = currentUser();
  if (user.empty()) return false;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring wide = Widen(path);
  if (::GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                              &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  // A missing list admits everyone; an unprotected one takes in the parent's entries.
  bool onlyUser = acl != nullptr && ::GetSecurityDescriptorControl(descriptor, &control, &revision) != 0 &&
                  (control & SE_DACL_PROTECTED) != 0 && acl->AceCount > 0;
  for (DWORD i = 0; onlyUser && i < acl->AceCount; ++i) {
    void* entry = nullptr;
    if (::GetAce(acl, i, &entry) == 0) {
      onlyUser = false;
      break;
    }
    const auto* header = static_cast<ACE_HEADER*>(entry);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    onlyUser = header->AceType == ACCESS_ALLOWED_ACE_TYPE &&
               ::EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, userSid(user)) != 0;
  }
  ::LocalFree(descriptor);
  return onlyUser;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return ::_wfopen(Widen(path).c_str(), Widen(mode).c_str());
}

namespace internal {

bool SameFileName(std::string_view a, std::string_view b) {
  const std::wstring wideA = Widen(a);
  const std::wstring wideB = Widen(b);
  // The ordinal comparison ignoring case is the one the file systems make of names.
  return ::CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

FileError WindowsFileError(unsigned long code, const std::string& op, const std::string& path) {
  return errorFrom(code, op, path);
}

std::wstring PrivateDescriptorText(bool folder) {
  auto user = currentUser();
  wchar_t* sid = nullptr;
  if (user.empty() || ::ConvertSidToStringSidW(userSid(user), &sid) == 0) return {};
  std::wstring sddl = std::wstring(L"D:P(A;") + (folder ? L"OICI" : L"") + L";FA;;;" + sid + L")";
  ::LocalFree(sid);
  return sddl;
}

void* OpenForAppend(const std::string& path, unsigned mode) {
  PrivateSecurity security(false);
  // The access list applies only when the file is created; an existing file keeps its own.
  return ::CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       isPrivate(mode) ? security.get() : nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void* CreateNewFile(const std::string& path, unsigned mode) {
  PrivateSecurity security(false);
  return ::CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, isPrivate(mode) ? security.get() : nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace internal

}  // namespace vexa::platform::os
