/*
 * Converts text between UTF-8 and UTF-16 through the Windows API, calling it twice in each
 * direction: once to learn the length, once to fill a string of that size.
 */
#include "platform/os/wide.h"

#include <windows.h>

#include <climits>

namespace vexa::platform::os {

std::wstring Widen(std::string_view utf8) {
  // The API treats an input length of 0 as an error, so empty text returns before the call.
  if (utf8.empty()) return {};
  // The API counts in int; texts past 2 GB do not reach this program.
  const int size = static_cast<int>(utf8.size() > INT_MAX ? INT_MAX : utf8.size());
  // With an explicit input length no terminating null is counted, so n is the length of the text
  // itself.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size() > INT_MAX ? INT_MAX : utf16.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace vexa::platform::os
