#include "core/answer_limit.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/os/env.h"

namespace vexa::core {

platform::http::BodyLimit AnswerLimitFromEnvironment() {
  platform::http::BodyLimit limit;
  limit.setting = kMaxAnswerBytesVariable;
  const std::string text = platform::os::Getenv(kMaxAnswerBytesVariable);
  std::uint64_t bytes = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (!text.empty() && error == std::errc() && end == text.data() + text.size() && bytes > 0 && bytes <= SIZE_MAX) {
    limit.bytes = static_cast<std::size_t>(bytes);
  }
  return limit;
}

}  // namespace vexa::core
