// The empty notices of the first link, whose map tells which libraries the program is made of
// (see CMakeLists.txt); that program is never run.
#include "licenses.h"

namespace vexa {

const unsigned char kLicensesGz[1] = {0};
const std::size_t kLicensesGzSize = 0;

}  // namespace vexa
