// The fast parser's library. On Linux it is opened on the first parse of an answer, so that a
// run that parses nothing never pays for loading it and the shared C++ runtime that it brings;
// on Windows it is linked in.
#pragma once

#include <expected>
#include <string>

namespace vexa::platform::json::internal {

// Ready, or why the library cannot be used (the text names the library). Opened on the first
// call; the same answer afterwards. Parsing goes to the reference parser when it is not ready.
[[nodiscard]] const std::expected<void, std::string>& FastParser();

#ifndef _WIN32
// Opens the named shared library and finds its entry point, or says why it cannot. On success
// the process's parser uses it from then on.
[[nodiscard]] std::expected<void, std::string> OpenFastParserFile(const std::string& file);
#endif

}  // namespace vexa::platform::json::internal
