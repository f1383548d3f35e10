// The size limit on service answers, taken from the environment.
#pragma once

namespace vexa::core {

inline constexpr const char* kMaxAnswerBytesVariable = "ZANTIC_ZQX_MAX_ANSWER_BYTES";

// Sets the largest answer body (after content decoding) that the transport accepts from
// ZANTIC_ZQX_MAX_ANSWER_BYTES, a whole number of bytes above zero. Unset, empty or any other
// text leaves the default of 1 GiB.
void ApplyAnswerLimitFromEnvironment();

}  // namespace vexa::core
