// The parts of bounded reads and whole-file replacement that both systems share.
#include <atomic>
#include <chrono>
#include <filesystem>

#include "platform/os/internal.h"

namespace vexa::platform::os {
namespace internal {

std::string FileTooLargeText(const std::string& path, std::size_t maxBytes) {
  return "read " + path + ": the file is larger than " + std::to_string(maxBytes) + " bytes";
}

std::string NotRegularFileText(const std::string& path) {
  return "read " + path + ": not a regular file";
}

std::string TemporaryNameBeside(const std::string& path, unsigned long processId) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return path + ".tmp-" + std::to_string(processId) + "-" + std::to_string(stamp) + "-" + std::to_string(++counter);
}

bool IsTemporaryNameOf(std::string_view entry, std::string_view fileName) {
  // Read from the end: three runs of digits (process, stamp, counter), each after a "-" ...
  for (int run = 0; run < 3; ++run) {
    std::size_t digits = 0;
    while (digits < entry.size() && entry[entry.size() - 1 - digits] >= '0' && entry[entry.size() - 1 - digits] <= '9')
      ++digits;
    if (digits == 0 || digits == entry.size() || entry[entry.size() - 1 - digits] != '-') return false;
    entry.remove_suffix(digits + 1);
  }
  // ... after the file's own name and ".tmp".
  constexpr std::string_view kMark = ".tmp";
  if (entry.size() <= kMark.size()) return false;
  return SameFileName(entry.substr(entry.size() - kMark.size()), kMark) &&
         SameFileName(entry.substr(0, entry.size() - kMark.size()), fileName);
}

}  // namespace internal

FileResult<void> RemoveAbandonedTemporaries(const std::string& path) {
  const std::filesystem::path target = NativePath(internal::ReplacementTarget(path));
  const std::string fileName = Utf8Path(target.filename());
  std::string folder = Utf8Path(target.parent_path());
  if (folder.empty()) folder = ".";
  auto names = ListDirectory(folder);
  if (!names) return std::unexpected(names.error());
  FileResult<void> outcome;
  for (const auto& name : *names) {
    if (!internal::IsTemporaryNameOf(name, fileName)) continue;
    const std::string entry = JoinPath(folder, name);
    // ReplaceFile makes files; a folder of such a name is not one of its leftovers.
    if (IsDirectory(entry)) continue;
    auto removed = RemoveFile(entry);
    if (!removed && removed.error().kind != FileErrorKind::NotFound && outcome)
      outcome = std::unexpected(removed.error());
  }
  return outcome;
}

}  // namespace vexa::platform::os
