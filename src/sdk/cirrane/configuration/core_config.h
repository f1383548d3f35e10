// The host configuration store over the host's own files.
#pragma once

#include <memory>

#include "sdk/cirrane/models/repository.h"

namespace vexa::sdk::cirrane::configuration {

using models::ErrorHandler;
using models::ReadWriter;

// The ReadWriter over CFConfigFilePath() and ConfigFilePath(). Nothing is read until the first
// operation; load and save failures go to onError.
std::unique_ptr<ReadWriter> NewCoreConfig(ErrorHandler onError);

}  // namespace vexa::sdk::cirrane::configuration
