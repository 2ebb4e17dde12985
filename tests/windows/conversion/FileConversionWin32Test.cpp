// File conversion behaviour that depends on Windows file semantics.
#include <gtest/gtest.h>
#include <windows.h>

#include "FileConversion.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

void Ignore(const std::string&) {}

TEST(FileConversionWin32, ReadOnlyDestinationIsRefusedAndKept) {
  // Wine does not enforce the attribute for root, Windows does; either way it is refused.
  TempFolder folder;
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  const std::wstring out = (folder / "out").wstring();
  ASSERT_TRUE(SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(EnDecodeFile(Utf8(folder / "in"), Utf8(folder / "out"), Ignore),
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
  EXPECT_EQ(EnDecodeFile(Utf8(folder / "in"), Utf8(folder / "out"), Ignore), ConversionOutcome::Succeeded);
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
  EXPECT_EQ(EnDecodeFile(Utf8(folder / "in"), Utf8(folder / "out"), Ignore), ConversionOutcome::Succeeded);
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("zyx"));
}

}  // namespace
