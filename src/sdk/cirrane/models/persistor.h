// File store of a JSON-serialisable record: load and save one file; a missing file is created
// with the record's current contents.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/result.h"

namespace vexa::platform::os {
class FileLock;
}  // namespace vexa::platform::os

namespace vexa::sdk::cirrane::models {

// Anything that can turn itself into bytes and back.
class DataInterface {
 public:
  virtual ~DataInterface() = default;
  virtual Result<std::string> Marshal() = 0;
  virtual Result<void> Unmarshal(const std::string& bytes) = 0;
};

class Persistor {
 public:
  virtual ~Persistor() = default;
  virtual bool Exists() = 0;
  virtual Result<void> Load(DataInterface& data) = 0;
  virtual Result<void> Save(DataInterface& data) = 0;
  // Read-modify-write: brings `data` up to date with the store, applies `change` to it and saves
  // it. The default suits stores that nobody else writes.
  virtual Result<void> Update(DataInterface& data, const std::function<Result<void>()>& change) {
    if (auto changed = change(); !changed) return changed;
    return Save(data);
  }
};

class DiskPersistor : public Persistor {
 public:
  explicit DiskPersistor(std::string filePath) : filePath_(std::move(filePath)) {}

  bool Exists() override;
  // Creates the file's folder (0700) when missing and decodes the file. A missing file is
  // written with the record's current contents; a refused access or a file that does not
  // decode is reported and the file is left alone.
  Result<void> Load(DataInterface& data) override;
  // Writes the whole record in one step (a new file with permission 0600 renamed over the old
  // one), holding the file's lock. A record larger than Load would read is refused and the file
  // kept; temporary files of earlier writers that died are removed.
  Result<void> Save(DataInterface& data) override;
  // Holds the file's lock while it re-reads the file into `data` (changes that other processes
  // saved since it was loaded), applies `change` and writes the result; so concurrent writers
  // of different keys all keep theirs. A file that no longer decodes is left alone.
  Result<void> Update(DataInterface& data, const std::function<Result<void>()>& change) override;

  const std::string& FilePath() const { return filePath_; }

 private:
  // The write itself, by the holder of the file's lock.
  Result<void> write(const platform::os::FileLock& held, DataInterface& data);
  std::string filePath_;
};

std::unique_ptr<Persistor> NewDiskPersistor(std::string filePath);

}  // namespace vexa::sdk::cirrane::models
