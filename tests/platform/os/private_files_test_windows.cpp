// Files that must stay the user's alone on Windows (the trace, which holds clinical text), and
// standard input as bytes.
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/append_file.h"
#include "platform/os/console.h"
#include "platform/os/files.h"
#include "platform/os/internal.h"
#include "support/temp_dir.h"

namespace vexa::platform::os {
namespace {

// The TOKEN_USER record of the test process.
std::vector<unsigned char> processUser() {
  HANDLE token = nullptr;
  EXPECT_NE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token), 0);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  EXPECT_NE(::GetTokenInformation(token, TokenUser, user.data(), size, &size), 0);
  ::CloseHandle(token);
  return user;
}

TEST(PrivateFiles, TheAccessListAdmitsTheUserAloneWithNothingInherited) {
  auto user = processUser();
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    const std::wstring text = internal::PrivateDescriptorText(folder);
    ASSERT_FALSE(text.empty());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_NE(
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr), 0);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_NE(::GetSecurityDescriptorControl(descriptor, &control, &revision), 0);
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "the parent's entries would come in";
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    ASSERT_NE(::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted), 0);
    ASSERT_TRUE(present && acl != nullptr) << "no list admits everyone";
    ASSERT_EQ(acl->AceCount, 1);
    void* entry = nullptr;
    ASSERT_NE(::GetAce(acl, 0, &entry), 0);
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Mask, FILE_ALL_ACCESS);
    EXPECT_NE(::EqualSid(const_cast<DWORD*>(&allowed->SidStart), sid), 0);
    EXPECT_EQ(allowed->Header.AceFlags, folder ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0);
    ::LocalFree(descriptor);
  }
}

TEST(PrivateFiles, ATraceFileGrowsByEachAppendAndIsTheUsersAlone) {
  vexa::testing::TempDir dir;
  const std::string path = dir.Path() + "\\trace.txt";
  ASSERT_TRUE(AppendFile(path, "first\n", 0600).has_value());
  ASSERT_TRUE(AppendFile(path, "second\n", 0600).has_value());
  EXPECT_EQ(vexa::testing::ReadFileText(NativePath(path)), "first\nsecond\n");
  // Wine keeps the Unix modes of its files rather than access lists; a real Windows file system
  // shows the list that the file was created with.
  const std::string probe = dir.Path() + "\\probe";
  const bool keepsLists = WriteFile(probe, "", 0600).has_value() && IsPrivateToUser(probe);
  if (keepsLists) {
    EXPECT_TRUE(IsPrivateToUser(path));
  }
}

TEST(PrivateFiles, AnAppendThatFailsNamesTheSystemsReason) {
  vexa::testing::TempDir dir;
  const std::string path = dir.Path() + "\\no such folder\\trace.txt";
  const auto appended = AppendFile(path, "text", 0600);
  ASSERT_FALSE(appended.has_value());
  EXPECT_EQ(appended.error().message, internal::WindowsFileError(ERROR_PATH_NOT_FOUND, "open", path).message);
}

TEST(StandardInput, IsReadAsBytesOnceTheStreamsArePrepared) {
  InitStandardStreams();
  // _setmode returns the mode it replaces: text mode would turn CR LF into LF and stop at Ctrl-Z.
  EXPECT_EQ(::_setmode(::_fileno(stdin), _O_BINARY), _O_BINARY);
}

}  // namespace
}  // namespace vexa::platform::os
