#include "sdk/cirrane/models/persistor.h"

#include "sdk/common/file_helpers/file_helpers.h"

namespace vexa::sdk::cirrane::models {

namespace fh = common::file_helpers;

bool DiskPersistor::Exists() { return fh::FileExists(filePath_); }

Result<void> DiskPersistor::Load(DataInterface& data) {
  auto made = fh::MkdirAll(fh::DirName(filePath_), fh::kPrivateDirMode);
  if (!made && made.error().kind == fh::FileErrorKind::Permission) return Fail(made.error().message);
  if (made) {
    auto bytes = fh::ReadFile(filePath_);
    if (bytes) {
      // The file is named: a user with several configuration folders must know which to mend.
      if (auto decoded = data.Unmarshal(*bytes); !decoded) return Fail(filePath_ + ": " + decoded.error().message);
      return {};
    }
    // Only a file that is not there is created; one that exists but cannot be read is never
    // replaced by defaults.
    if (bytes.error().kind != fh::FileErrorKind::NotFound) return Fail(bytes.error().message);
  }
  // Missing file: create it with the current contents.
  return Save(data);
}

Result<void> DiskPersistor::Save(DataInterface& data) {
  auto bytes = data.Marshal();
  if (!bytes) return std::unexpected(bytes.error());
  auto written = fh::WriteFile(filePath_, *bytes, fh::kPrivateFileMode);
  if (!written) return Fail(written.error().message);
  return {};
}

std::unique_ptr<Persistor> NewDiskPersistor(std::string filePath) {
  return std::make_unique<DiskPersistor>(std::move(filePath));
}

}  // namespace vexa::sdk::cirrane::models
