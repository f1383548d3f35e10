// What the portable files of this folder take from the system-specific ones (*_posix.cpp,
// *_windows.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/files.h"

namespace vexa::platform::os::internal {

// The program's arguments after its name, in UTF-8.
std::vector<std::string> CommandLineArgs(int argc, const char* const* argv);

// Ends the process at once (no static destructors: a background thread may still run).
[[noreturn]] void EndProcess(int status);

// Texts of the bounded reads, the same on both systems.
std::string FileTooLargeText(const std::string& path, std::size_t maxBytes);
std::string NotRegularFileText(const std::string& path);

// A name for new contents beside `path`, unique within the machine for this run.
std::string TemporaryNameBeside(const std::string& path, unsigned long processId);

// True when `entry`, a name in a folder, is one that TemporaryNameBeside gives for the file named
// `fileName` in the same folder.
bool IsTemporaryNameOf(std::string_view entry, std::string_view fileName);

// True when two names in one folder name the same entry: equal bytes on POSIX systems; on Windows
// equal ignoring case, as its file systems compare names.
bool SameFileName(std::string_view a, std::string_view b);

// The file that ReplaceFile replaces and FileLock locks for `path`: on POSIX systems the file a
// link points to, so that the link stays; on Windows the path itself.
std::string ReplacementTarget(const std::string& path);

#ifndef _WIN32
// A file error from an errno value, with the system's own text ("open <path>: <text>").
FileError PosixFileError(int code, const std::string& op, const std::string& path);
// Writes all of `bytes` to `fd`, going on after interruptions; false with errno set on failure.
bool WriteAllToFd(int fd, std::string_view bytes);
// Reads `fd` to its end onto `out`, going on after interruptions; false when that would take
// `out` past `maxBytes` (what came before stays). The caller closes `fd`.
FileResult<bool> ReadAllFromFd(int fd, const std::string& path, std::string& out, std::size_t maxBytes);
#endif

#ifdef _WIN32
// Puts the consoles' modes and colours back as the program found them.
void RestoreConsoles();

// Installs the console control handler: an interrupt puts the consoles back as the program found
// them (and, during a prompt's read, its input mode too; see console::OnInterrupt).
void InstallInterruptHandler();

// A file error from a Windows error code, with the system's own text.
FileError WindowsFileError(unsigned long code, const std::string& op, const std::string& path);

// Creates `path` for writing, failing when it exists; bits that grant nothing to group and
// others (0600) give it an access list that admits the user alone, as WriteFile does. A HANDLE,
// INVALID_HANDLE_VALUE on failure with the reason in GetLastError().
void* CreateNewFile(const std::string& path, unsigned mode);

// Opens `path` for appending, creating it when it is missing; a new file gets the private access
// list when `mode` grants nothing to group and others. A HANDLE, INVALID_HANDLE_VALUE on failure
// with the reason in GetLastError().
void* OpenForAppend(const std::string& path, unsigned mode);

// The access list that admits the current user alone, in the system's descriptor language: kept
// from inheriting the parent's entries, with one entry that grants the user full access (passed
// on to what a folder holds). Empty when the user cannot be read.
std::wstring PrivateDescriptorText(bool folder);
#endif

}  // namespace vexa::platform::os::internal
