// Files stored inside the executable (the message catalogues), gzip-compressed.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"

namespace vexa::sdk::resources {

// The decompressed bytes of the stored file `name` ("\" in the name is read as "/").
// Errors: "Asset <name> not found"; "Asset <name> can't read by error: Read \"<name>\": <cause>".
Result<std::string> Asset(const std::string& name);

// The names of all stored files.
std::vector<std::string> AssetNames();

// gzip data decompressed completely.
Result<std::string> Gunzip(const unsigned char* data, std::size_t size);

}  // namespace vexa::sdk::resources
