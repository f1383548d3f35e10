// The stored files, gzip-compressed, and the English messages, as the build embeds them.
#pragma once

#include <cstddef>

#include "sdk/resources/resources.h"

namespace vexa::sdk::resources {

struct EmbeddedFile {
  const char* name;  // e.g. "i18n/resources/de_DE.all.json"
  const unsigned char* data;
  std::size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

// The messages of i18n/resources/en_US.all.json in the file's order.
extern const Message kEnglishMessages[];
extern const std::size_t kEnglishMessageCount;

}  // namespace vexa::sdk::resources
