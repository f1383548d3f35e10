/*
 * Copies the environ array up to its closing null entry; a null array gives an empty list.
 */
#include "platform/os/environ.h"

extern char** environ;

namespace vexa::platform::os {

std::vector<std::string> Environ() {
  std::vector<std::string> all;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) all.emplace_back(*entry);
  return all;
}

}  // namespace vexa::platform::os
