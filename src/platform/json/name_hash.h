// Hashes of short texts for the caches of names and strings: cheap, and only ever checked by
// comparing the text found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexa::platform::json::detail {

// FNV-1a over every byte.
inline std::uint32_t TextHash(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// A slot among `size` for a name, from its length and three of its bytes: names differ there.
inline std::size_t NameSlot(std::string_view name, std::size_t size) {
  const std::size_t n = name.size();
  if (n == 0) return 0;
  return (n * 31 + static_cast<unsigned char>(name[0]) * 7 + static_cast<unsigned char>(name[n / 2]) * 3 +
          static_cast<unsigned char>(name[n - 1])) %
         size;
}

}  // namespace vexa::platform::json::detail
