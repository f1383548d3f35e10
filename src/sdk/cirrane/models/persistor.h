// File store of a JSON-serialisable record: load and save one file; a missing file is created
// with the record's current contents.
#pragma once

#include <memory>
#include <string>

#include "platform/result.h"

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
};

class DiskPersistor : public Persistor {
 public:
  explicit DiskPersistor(std::string filePath) : filePath_(std::move(filePath)) {}

  bool Exists() override;
  // Creates the file's folder (0700) when missing and decodes the file. A missing file is
  // written with the record's current contents; a refused access or a file that does not
  // decode is reported and the file is left alone.
  Result<void> Load(DataInterface& data) override;
  // Writes the whole record, creating the file with permission 0600 or truncating it.
  Result<void> Save(DataInterface& data) override;

  const std::string& FilePath() const { return filePath_; }

 private:
  std::string filePath_;
};

std::unique_ptr<Persistor> NewDiskPersistor(std::string filePath);

}  // namespace vexa::sdk::cirrane::models
