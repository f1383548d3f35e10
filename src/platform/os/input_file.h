// A file opened for reading that remembers the path it was opened with, so that a failure while
// it is read later (an upload that reads it while sending) can name the file.
#pragma once

#include <fstream>
#include <string>

#include "platform/os/files.h"

namespace vexa::platform::os {

class InputFile final : public std::ifstream {
 public:
  explicit InputFile(std::string path) : std::ifstream(NativePath(path), std::ios::binary), path_(std::move(path)) {}
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vexa::platform::os
