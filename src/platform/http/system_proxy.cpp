// The system proxy settings. Only Windows keeps proxy settings outside the environment: the
// user's Internet settings, read through WinHTTP.
#include "platform/http/proxy.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include "platform/os/wide.h"
#endif

namespace vexa::platform::http {

#ifdef _WIN32
namespace {

// Takes a string that WinHTTP allocated, and frees it.
std::string take(LPWSTR text) {
  if (text == nullptr) return {};
  std::string narrow = os::Narrow(text);
  ::GlobalFree(text);
  return narrow;
}

constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::string registryText(HKEY key, const wchar_t* name) {
  DWORD bytes = 0;
  if (::RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS || bytes == 0) return {};
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  DWORD type = 0;
  if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return {};
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return os::Narrow(value);
}

}  // namespace

std::optional<ProxySettings> SystemProxySettings() {
  std::string proxy, bypass, script;
  bool detect = false;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (::WinHttpGetIEProxyConfigForCurrentUser(&config)) {
    detect = config.fAutoDetect != FALSE;
    script = take(config.lpszAutoConfigUrl);
    proxy = take(config.lpszProxy);
    bypass = take(config.lpszProxyBypass);
  }
  if (proxy.empty()) {
    // The named values of the settings, as policies and scripts set them, when the connection
    // record that WinHTTP reads does not hold a proxy.
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
      DWORD enabled = 0;
      DWORD size = sizeof enabled;
      DWORD type = 0;
      if (::RegQueryValueExW(key, L"ProxyEnable", nullptr, &type, reinterpret_cast<BYTE*>(&enabled), &size) ==
              ERROR_SUCCESS &&
          type == REG_DWORD && enabled != 0) {
        proxy = registryText(key, L"ProxyServer");
        bypass = registryText(key, L"ProxyOverride");
      }
      if (script.empty()) script = registryText(key, L"AutoConfigURL");
      ::RegCloseKey(key);
    }
  }
  if (!proxy.empty()) return ProxySettingsFromWindows(proxy, bypass);
  if (script.empty() && !detect) return std::nullopt;
  ProxySettings direct;
  direct.note = "the Windows Internet settings ask for an automatic proxy configuration (" +
                (script.empty() ? std::string("detected on the network") : "the script " + script) +
                "), which is not followed: requests go directly";
  return direct;
}

#else

std::optional<ProxySettings> SystemProxySettings() {
  return std::nullopt;
}

#endif

}  // namespace vexa::platform::http
