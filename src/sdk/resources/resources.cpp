/*
 * Serves files embedded in the program as gzip data. A lookup scans the embedded table from the
 * front and inflates the matching entry anew on each call, so nothing is cached between calls. The
 * English messages take a shorter path, as a view of a constant array that needs no inflating.
 */
#include "sdk/resources/resources.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "sdk/resources/embedded.h"

namespace vexa::sdk::resources {

Result<std::string> Gunzip(const unsigned char* data, std::size_t size) {
  z_stream stream;
  // inflateInit2 reads the allocator fields; null there selects zlib's own allocator.
  std::memset(&stream, 0, sizeof stream);
  // 16 + MAX_WBITS: expect the gzip wrapper.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Fail("gzip: cannot initialise");
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  std::string out;
  char buffer[16384];
  int rc = Z_OK;
  // Each round drains up to 16384 bytes: 20000 bytes of output take two rounds, 16384 and then
  // 3616. Input that ends early stops making progress, and inflate then reports Z_BUF_ERROR, which
  // ends the loop.
  while (rc != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    rc = inflate(&stream, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      const std::string why = rc == Z_BUF_ERROR ? "unexpected EOF" : (stream.msg ? stream.msg : "invalid data");
      inflateEnd(&stream);
      return Fail("gzip: " + why);
    }
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return out;
}

Result<std::string> Asset(const std::string& requested) {
  std::string name = requested;
  std::replace(name.begin(), name.end(), '\\', '/');
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    if (name != kEmbeddedFiles[i].name) continue;
    auto bytes = Gunzip(kEmbeddedFiles[i].data, kEmbeddedFiles[i].size);
    if (!bytes) {
      return Fail("Asset " + name + " can't read by error: Read \"" + name + "\": " + bytes.error().Text());
    }
    return bytes;
  }
  return Fail("Asset " + name + " not found");
}

std::vector<std::string> AssetNames() {
  std::vector<std::string> names;
  names.reserve(kEmbeddedFileCount);
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) names.emplace_back(kEmbeddedFiles[i].name);
  return names;
}

std::span<const Message> EnglishMessages() {
  return {kEnglishMessages, kEnglishMessageCount};
}

}  // namespace vexa::sdk::resources
