// File conversion behaviour that depends on Windows file semantics.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which they need
#include <aclapi.h>

#include <atomic>
#include <thread>

#include "FileConversion.h"
#include "TestFiles.h"
#include "UnixSide.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

TEST(FileConversionWin32, ReadOnlyDestinationIsRefusedAndKept) {
  // Wine does not enforce the attribute for root, Windows does; either way it is refused.
  TempFolder folder;
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  const std::wstring out = (folder / "out").wstring();
  ASSERT_TRUE(SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ConvertWholeFile(Utf8(folder / "in"), Utf8(folder / "out")).outcome,
            ConversionOutcome::DestinationNotOpened);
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
  EXPECT_EQ(ConvertWholeFile(Utf8(folder / "in"), Utf8(folder / "out")).outcome,
            ConversionOutcome::Succeeded);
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
  EXPECT_EQ(ConvertWholeFile(Utf8(folder / "in"), Utf8(folder / "out")).outcome,
            ConversionOutcome::Succeeded);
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

  EXPECT_EQ(ConvertWholeFile(Utf8(folder / "in"), Utf8(folder / "out")).outcome,
            ConversionOutcome::Succeeded);

  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("zyx"));
  EXPECT_TRUE(HasAllowEntryFor(out, guests, FILE_GENERIC_READ)) << "the explicit entry was lost";
}

// Names of f other than its own path: "." and "..", the "\\?\" prefix, its short name
// and, under Wine, another drive letter (Z:, where Wine shows the Linux root) and a Linux
// symbolic link, which Wine shows as a plain file.
std::vector<std::pair<std::string, fs::path>> OtherSpellingsOf(const fs::path& f) {
  const fs::path folder = f.parent_path();
  fs::create_directory(folder / "sub");
  std::vector<std::pair<std::string, fs::path>> spellings = {
      {"dot", folder / "." / f.filename()},
      {"dot-dot", folder / "sub" / ".." / f.filename()},
      {"extended", fs::path(L"\\\\?\\" + f.wstring())}};
  wchar_t shortName[MAX_PATH];
  const DWORD length = GetShortPathNameW(f.c_str(), shortName, MAX_PATH);
  if (length > 0 && length < MAX_PATH && fs::path(shortName) != f)
    spellings.push_back({"short name", shortName});
  if (unixside::UnderWine()) {
    std::string unix = unixside::UnixPath(f);
    for (char& c : unix)
      if (c == '/') c = '\\';
    spellings.push_back({"drive Z:", FromUtf8("Z:" + unix)});
    if (unixside::RunShell(folder, "ln -s '" + Utf8(f.filename()) + "' link") == 0)
      spellings.push_back({"Linux link", folder / "link"});
  }
  return spellings;
}

// Whether a temporary file of the conversion is in folder.
bool TemporaryFileIn(const fs::path& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder / "*.velmoran-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

TEST(FileConversionWin32, TheSameFileUnderAnotherSpellingIsConvertedInPlaceAndCheckedAsSuch) {
  // Picked as source and destination under two names, the file is converted in place,
  // and replaced only while it is still what was read: another program's append while
  // its new content is written is kept.
  TempFolder folder;
  // The Linux link is removed from the Linux side, as std::filesystem does not end there.
  const unixside::LinuxCleanup cleanup(folder.Path());
  const fs::path f = folder / "a long file name.txt";
  const Bytes old(48 << 20, 'q');
  WriteBytes(f, TextBytes("abc"));
  for (const auto& [name, destination] : OtherSpellingsOf(f)) {
    SCOPED_TRACE(name + ": " + Utf8(destination));
    WriteBytes(f, TextBytes("abc"));
    const std::vector<std::string> names = folder.Names();
    EXPECT_EQ(ConvertWholeFile(Utf8(f), Utf8(destination)).outcome, ConversionOutcome::Succeeded);
    EXPECT_EQ(ReadBytes(f), TextBytes("zyx"));
    EXPECT_EQ(folder.Names(), names);

    WriteBytes(f, old);
    std::atomic<bool> appended{false};
    std::thread other([&] {
      for (int tries = 0; tries < 200000 && !TemporaryFileIn(folder.Path()); ++tries) Sleep(0);
      HANDLE file =
          CreateFileW(f.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
      DWORD put = 0;
      appended = file != INVALID_HANDLE_VALUE && WriteFile(file, "appended", 8, &put, nullptr) && put == 8;
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    });
    const ConversionOutcome outcome = ConvertWholeFile(Utf8(f), Utf8(destination)).outcome;
    other.join();
    ASSERT_TRUE(appended);
    EXPECT_EQ(outcome, ConversionOutcome::ShortWrite);
    Bytes expected = old;
    for (const char c : std::string("appended")) expected.push_back(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(ReadBytes(f) == expected) << "the other program's append was undone";
    EXPECT_EQ(folder.Names(), names);
  }
}

}  // namespace
