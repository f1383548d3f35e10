/*
 * Moves paths between the program's UTF-8 strings and std::filesystem::path, so that joining,
 * taking the parent and reading the working directory follow the library's path rules and still
 * return UTF-8.
 */
#include <system_error>

#include "platform/os/files.h"

namespace vexa::platform::os {

// char8_t text converts as UTF-8 on every system; plain char would not on Windows.
std::filesystem::path NativePath(std::string_view utf8) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  // An absolute name replaces dir instead of being appended: on POSIX "a" and "b" give "a/b", but
  // "a" and "/b" give "/b".
  return Utf8Path(NativePath(dir) / NativePath(name));
}

std::string ParentDir(std::string_view path) {
  return Utf8Path(NativePath(path).parent_path());
}

std::optional<std::string> CurrentDir() {
  std::error_code error;
  auto dir = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  return Utf8Path(dir);
}

}  // namespace vexa::platform::os
