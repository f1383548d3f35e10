#include "licenses.h"

#include "platform/os/console.h"
#include "sdk/resources/resources.h"

namespace vexa {

std::optional<int> RunLicensesEntry(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0] != "--licenses") return std::nullopt;
  auto text = sdk::resources::Gunzip(kLicensesGz, kLicensesGzSize);
  if (!text) {
    platform::os::WriteAll(platform::os::Stream::Err,
                           "the licence notices cannot be read: " + text.error().Text() + "\n");
    return 1;
  }
  platform::os::WriteAll(platform::os::Stream::Out, *text);
  return 0;
}

}  // namespace vexa
