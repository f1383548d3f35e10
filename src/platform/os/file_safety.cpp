// The parts of bounded reads and whole-file replacement that both systems share.
#include <atomic>
#include <chrono>

#include "platform/os/internal.h"

namespace vexa::platform::os::internal {

std::string FileTooLargeText(const std::string& path, std::size_t maxBytes) {
  return "read " + path + ": the file is larger than " + std::to_string(maxBytes) + " bytes";
}

std::string NotRegularFileText(const std::string& path) {
  return "read " + path + ": not a regular file";
}

std::string TemporaryNameBeside(const std::string& path, unsigned long processId) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return path + ".tmp-" + std::to_string(processId) + "-" + std::to_string(stamp) + "-" +
         std::to_string(++counter);
}

}  // namespace vexa::platform::os::internal
