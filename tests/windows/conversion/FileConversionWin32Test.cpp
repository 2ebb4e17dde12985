// File conversion behaviour that depends on Windows file semantics.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which they need
#include <aclapi.h>

#include "FileConversion.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

TEST(FileConversionWin32, ReadOnlyDestinationIsRefusedAndKept) {
  // Wine does not enforce the attribute for root, Windows does; either way it is refused.
  TempFolder folder;
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  const std::wstring out = (folder / "out").wstring();
  ASSERT_TRUE(SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(EnDecodeFile(Utf8(folder / "in"), Utf8(folder / "out")), ConversionOutcome::DestinationNotOpened);
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("old"));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in", "out"}));
  EXPECT_NE(GetFileAttributesW(out.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileConversionWin32, ExistingDestinationKeepsItsAttributes) {
  TempFolder folder;
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  const std::wstring out = (folder / "out").wstring();
  ASSERT_TRUE(SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(EnDecodeFile(Utf8(folder / "in"), Utf8(folder / "out")), ConversionOutcome::Succeeded);
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("zyx"));
  EXPECT_NE(GetFileAttributesW(out.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(FileConversionWin32, SourceHeldOpenByAnotherProgramIsStillRead) {
  // Games and editors keep their files open for reading and writing.
  TempFolder folder;
  WriteBytes(folder / "in", TextBytes("abc"));
  HANDLE held = CreateFileW((folder / "in").wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(EnDecodeFile(Utf8(folder / "in"), Utf8(folder / "out")), ConversionOutcome::Succeeded);
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("zyx"));
}

// Whether the file's DACL holds an explicit entry that allows sid access.
bool HasAllowEntryFor(const std::wstring& path, PSID sid, DWORD access) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool found = false;
  for (DWORD i = 0; dacl && i < dacl->AceCount && !found; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);

    found = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && (allowed->Mask & access) == access &&
            EqualSid(const_cast<DWORD*>(&allowed->SidStart), sid);
  }
  LocalFree(descriptor);
  return found;
}

TEST(FileConversionWin32, ExplicitAccessEntryOnTheDestinationSurvives) {
  // The replacement takes the replaced file's security descriptor (KeepAccessWin32.cpp).
  TempFolder folder;
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  const std::wstring out = (folder / "out").wstring();
  BYTE sidBuffer[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sidBuffer;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinGuestsSid, nullptr, sidBuffer, &sidSize));
  const PSID guests = sidBuffer;
  EXPLICIT_ACCESS_W entry{};
  entry.grfAccessPermissions = FILE_GENERIC_READ;
  entry.grfAccessMode = GRANT_ACCESS;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  entry.Trustee.ptstrName = static_cast<LPWSTR>(guests);
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &entry, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
  const DWORD set = SetNamedSecurityInfoW(const_cast<LPWSTR>(out.c_str()), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
  LocalFree(acl);
  // Wine 8 keeps only what the Unix permission bits can say (owner, SYSTEM, Everyone).
  if (set != ERROR_SUCCESS || !HasAllowEntryFor(out, guests, FILE_GENERIC_READ))
    GTEST_SKIP()
        << "this system does not keep an explicit access-control entry on a file (Wine does not), error "
        << set;

  EXPECT_EQ(EnDecodeFile(Utf8(folder / "in"), Utf8(folder / "out")), ConversionOutcome::Succeeded);

  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("zyx"));
  EXPECT_TRUE(HasAllowEntryFor(out, guests, FILE_GENERIC_READ)) << "the explicit entry was lost";
}

}  // namespace
