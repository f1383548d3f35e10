/*
 * Reads an expected text from the directory compiled in as VEXA_TEST_DATA_DIR.
 */
#include "support/golden.h"

#include "support/temp_dir.h"

namespace vexa::testing {

std::string Golden(const std::string& relative) {
  return ReadFileText(std::filesystem::path(VEXA_TEST_DATA_DIR) / relative);
}

}  // namespace vexa::testing
