// The stored files, gzip-compressed, as the build embeds them.
#pragma once

#include <cstddef>

namespace vexa::sdk::resources {

struct EmbeddedFile {
  const char* name;  // e.g. "i18n/resources/de_DE.all.json"
  const unsigned char* data;
  std::size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

}  // namespace vexa::sdk::resources
