/*
 * Builds the text that identifies this client and wraps it as the header map for a request.
 * GetSdkHeaders takes it from GetUserAgent, which in turn appends GetSystemInfo; both strings are
 * built on first use and then shared.
 */
#include "client/common/common.h"

#include "core/helpers.h"

namespace vexa::client::common {

const std::string& GetSystemInfo() {
  // The lambda runs once, and C++ makes that first initialisation safe between threads. Callers
  // get a reference to the static string, not a copy.
  static const std::string info = [] {
    const std::string lang(core::kLanguage);
    return "(lang=" + lang + "; arch=" + core::BuildArchitecture() + "; os=" + core::BuildOperatingSystem() + "; " +
           lang + ".version=" + core::CompilerVersion() + ")";
  }();
  return info;
}

const std::string& GetUserAgent() {
  static const std::string agent =
      "vexa-" + std::string(core::kLanguage) + "-sdk/" + kClientVersion + " " + GetSystemInfo();
  return agent;
}

std::map<std::string, std::string> GetSdkHeaders(const std::string& /*serviceName*/,
                                                 const std::string& /*serviceVersion*/,
                                                 const std::string& /*operationId*/) {
  // Each call returns a new map, so a caller may add headers without affecting other requests.
  return {{"User-Agent", GetUserAgent()}};
}

}  // namespace vexa::client::common
