// The size limit on service answers, taken from the environment.
#pragma once

#include "platform/http/transport.h"

namespace vexa::core {

inline constexpr const char* kMaxAnswerBytesVariable = "ZANTIC_ZQX_MAX_ANSWER_BYTES";

// The largest answer body (after content decoding) that the service may send: the whole number
// of bytes above zero in ZANTIC_ZQX_MAX_ANSWER_BYTES; unset, empty or any other text leaves the
// default of 1 GiB. The limit names the variable, so that its message says where to change it.
platform::http::BodyLimit AnswerLimitFromEnvironment();

}  // namespace vexa::core
