// Files stored inside the executable (the message catalogues), gzip-compressed.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vexa::sdk::resources {

// The decompressed bytes of the stored file `name` ("\" in the name is read as "/").
// Errors: "Asset <name> not found"; "Asset <name> can't read by error: Read \"<name>\": <cause>".
Result<std::string> Asset(const std::string& name);

// The names of all stored files.
std::vector<std::string> AssetNames();

// One message of a catalogue.
struct Message {
  std::string_view id;
  std::string_view translation;  // empty where the catalogue gives none
};

// The messages of the English catalogue (i18n/resources/en_US.all.json) in the file's order, as
// the build read them: available without decompressing or parsing anything.
std::span<const Message> EnglishMessages();

// gzip data decompressed completely.
Result<std::string> Gunzip(const unsigned char* data, std::size_t size);

}  // namespace vexa::sdk::resources
