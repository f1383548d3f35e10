#include "sdk/cirrane/models/persistor.h"

#include "sdk/common/file_helpers/file_helpers.h"

namespace vexa::sdk::cirrane::models {

namespace fh = common::file_helpers;

bool DiskPersistor::Exists() {
  return fh::FileExists(filePath_);
}

Result<void> DiskPersistor::Load(DataInterface& data) {
  auto made = fh::MkdirAll(fh::DirName(filePath_), fh::kPrivateDirMode);
  if (!made && made.error().kind == fh::FileErrorKind::Permission) return Fail(made.error().message);
  if (made) {
    auto bytes = fh::ReadConfigFile(filePath_);
    if (bytes) {
      // The file is named: a user with several configuration folders must know which to mend.
      if (auto decoded = data.Unmarshal(*bytes); !decoded) return Fail(filePath_ + ": " + decoded.error().message);
      return {};
    }
    // Only a file that is not there is created; one that exists but cannot be read is never
    // replaced by defaults.
    if (bytes.error().kind != fh::FileErrorKind::NotFound) return Fail(bytes.error().message);
  }
  // Missing file: create it with the current contents, unless another process has just done so.
  if (!made) return Save(data);
  return Update(data, [] { return Result<void>{}; });
}

Result<void> DiskPersistor::Save(DataInterface& data) {
  auto lock = fh::FileLock::Acquire(filePath_);
  if (!lock) return Fail(lock.error().message);
  return write(*lock, data);
}

Result<void> DiskPersistor::Update(DataInterface& data, const std::function<Result<void>()>& change) {
  auto lock = fh::FileLock::Acquire(filePath_);
  if (!lock) return Fail(lock.error().message);
  if (auto bytes = fh::ReadConfigFile(filePath_)) {
    if (auto decoded = data.Unmarshal(*bytes); !decoded) return Fail(filePath_ + ": " + decoded.error().message);
  } else if (bytes.error().kind != fh::FileErrorKind::NotFound) {
    return Fail(bytes.error().message);
  }
  if (auto changed = change(); !changed) return changed;
  return write(*lock, data);
}

Result<void> DiskPersistor::write(const fh::FileLock& held, DataInterface& data) {
  auto bytes = data.Marshal();
  if (!bytes) return std::unexpected(bytes.error());
  auto written = fh::ReplaceConfigFile(held, filePath_, *bytes, fh::kPrivateFileMode);
  if (!written) return Fail(written.error().message);
  return {};
}

std::unique_ptr<Persistor> NewDiskPersistor(std::string filePath) {
  return std::make_unique<DiskPersistor>(std::move(filePath));
}

}  // namespace vexa::sdk::cirrane::models
