/*
 * Builds the configuration store over two disk files, whose paths are worked out once, when the
 * store is made.
 */
#include "sdk/cirrane/configuration/core_config.h"

#include "sdk/cirrane/configuration/config_helpers.h"

namespace vexa::sdk::cirrane::configuration {

std::unique_ptr<ReadWriter> NewCoreConfig(ErrorHandler onError) {
  // The Cloud Foundry persistor goes first; both have the same type, so a swap would still
  // compile.
  return models::NewCoreConfigFromPersistor(models::NewDiskPersistor(CFConfigFilePath()),
                                            models::NewDiskPersistor(ConfigFilePath()), std::move(onError));
}

}  // namespace vexa::sdk::cirrane::configuration
