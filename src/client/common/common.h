// What every request of the annotation service client carries: its User-Agent.
#pragma once

#include <map>
#include <string>

namespace vexa::client::common {

inline constexpr const char* kClientVersion = "0.1.1";

// "(lang=cpp; arch=amd64; os=linux; cpp.version=gcc-12.2.0)": the facts of this build.
const std::string& GetSystemInfo();

// "vexa-cpp-sdk/0.1.1 " followed by GetSystemInfo(); computed once.
const std::string& GetUserAgent();

// The headers every operation adds: only "User-Agent". The arguments name the call and are
// accepted for the operations' sake; no analytics header is sent.
std::map<std::string, std::string> GetSdkHeaders(const std::string& serviceName, const std::string& serviceVersion,
                                                 const std::string& operationId);

}  // namespace vexa::client::common
