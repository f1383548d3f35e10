// UTF-8 <-> UTF-16 for the Windows side of this folder: the system speaks UTF-16, the rest of
// the program UTF-8. Only built for Windows.
#pragma once

#include <string>
#include <string_view>

namespace vexa::platform::os {

// Ill-formed input becomes U+FFFD, as the system's own conversion does.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace vexa::platform::os
