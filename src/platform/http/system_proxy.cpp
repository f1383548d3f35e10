// The system proxy settings. Only Windows keeps proxy settings outside the environment (the
// user's Internet settings, read through WinHTTP); the Windows build provides them here.
#include "platform/http/proxy.h"

namespace vexa::platform::http {

std::optional<ProxySettings> SystemProxySettings() {
#ifdef _WIN32
  // Not read yet: WinHttpGetIEProxyConfigForCurrentUser belongs here, its lpszProxy turned
  // into httpsProxy/httpProxy and its lpszProxyBypass (";"-separated, "<local>") into noProxy.
  return std::nullopt;
#else
  return std::nullopt;
#endif
}

}  // namespace vexa::platform::http
