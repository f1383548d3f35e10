/*
 * Creates a uniquely named directory in the constructor and deletes it in the destructor; the
 * methods in between resolve their paths against it.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vexa::testing {

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp: a random name, created exclusively, tried until one is free.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = std::filesystem::temp_directory_path() / ("vexa-test-" + std::to_string(random()));
    // With an error code the call returns false instead of throwing, so a taken name simply leads
    // to the next attempt.
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "vexa-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
#endif
}

TempDir::~TempDir() {
  // An exception leaving the destructor would end the program, so a failed removal is ignored.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& relative, const std::string& contents) const {
  // `relative` must not be absolute: operator/ would then drop `path_` and use it alone.
  const auto full = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out) throw std::runtime_error("cannot write " + full.string());
  return full.string();
}

std::string TempDir::Read(const std::string& relative) const {
  return ReadFileText(std::filesystem::path(path_) / relative);
}

bool TempDir::Exists(const std::string& relative) const {
  return std::filesystem::exists(std::filesystem::path(path_) / relative);
}

std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  // An empty file inserts nothing and sets the failbit on `text`, but str() still returns an empty
  // string.
  text << in.rdbuf();
  return text.str();
}

}  // namespace vexa::testing
