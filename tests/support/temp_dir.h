// A fresh directory under the system's temporary directory, removed with its contents.
#pragma once

#include <filesystem>
#include <string>

namespace vexa::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Writes a file below the directory (creating folders) and returns its full path.
  std::string Write(const std::string& relative, const std::string& contents) const;
  // The whole contents of a file below the directory.
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string path_;
};

// The whole contents of a file.
std::string ReadFileText(const std::filesystem::path& path);

}  // namespace vexa::testing
