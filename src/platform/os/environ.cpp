/*
 * Copies the C runtime's environment array into strings the caller owns, on either system.
 */
#include "platform/os/environ.h"

#ifdef _WIN32
#include <stdlib.h>
#else
extern char** environ;
#endif

namespace vexa::platform::os {

std::vector<std::string> Environ() {
  std::vector<std::string> all;
#ifdef _WIN32
  char** entries = _environ;
#else
  char** entries = environ;
#endif
  // A null entry ends the array; the array pointer itself may also be null, which gives an empty
  // list.
  for (char** entry = entries; entry != nullptr && *entry != nullptr; ++entry) {
    all.emplace_back(*entry);
  }
  return all;
}

}  // namespace vexa::platform::os
