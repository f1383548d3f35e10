// Process settings changed for one test and put back afterwards.
#pragma once

#include "support/scoped_env.h"

namespace vexa::core::testing {

using vexa::testing::ScopedCwd;
using vexa::testing::ScopedEnv;

}  // namespace vexa::core::testing
