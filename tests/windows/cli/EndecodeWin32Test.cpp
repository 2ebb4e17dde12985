// velmoran-endecode behaviour that depends on Windows file semantics and its console
// program conventions.
#include <gtest/gtest.h>
#include <windows.h>

#include "RunProgram.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

TEST(EndecodeWin32, ReadOnlyDestinationIsRefusedAndTheOthersConverted) {
  // Wine running as root does not enforce the attribute; the program checks it itself.
  TempFolder folder;
  WriteBytes(folder / "locked", TextBytes("old"));
  WriteBytes(folder / "free", TextBytes("abc"));
  const std::wstring locked = (folder / "locked").wstring();
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));

  const ProgramRun run = RunEndecode({"-i", Utf8(folder / "locked"), Utf8(folder / "free")});

  EXPECT_EQ(run.exitCode, 1);
  ASSERT_EQ(Lines(run.errors).size(), 1u) << run.errors;
  EXPECT_EQ(Lines(run.errors)[0].rfind("velmoran-endecode: " + Utf8(folder / "locked") + ": ", 0), 0u);
  EXPECT_EQ(ReadBytes(folder / "locked"), TextBytes("old"));
  EXPECT_EQ(ReadBytes(folder / "free"), TextBytes("zyx"));
  EXPECT_NE(GetFileAttributesW(locked.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(EndecodeWin32, TrailingBackslashesAndSpacesSurviveTheCommandLine) {
  // The arguments come from the UTF-16 command line, split by the system's rules.
  TempFolder folder;
  const std::string name = "with space \xEC\x9D\xB4\xEB\xA6\x84.txt";  // 이름
  CreateDirectoryW((folder / "sub\\").wstring().c_str(), nullptr);
  CreateDirectoryW((folder / "out\\").wstring().c_str(), nullptr);
  WriteBytes(folder / ("sub\\" + name), TextBytes("abc"));

  const ProgramRun run = RunEndecode({"-r", "-o", Utf8(folder / "out\\"), Utf8(folder / "sub\\")});

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / ("out\\sub\\" + name)), TextBytes("zyx"));
}

}  // namespace
