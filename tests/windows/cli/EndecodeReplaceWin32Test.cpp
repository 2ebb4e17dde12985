// velmoran-endecode.exe replacing files on Windows: what a replaced file keeps (its access
// list, its attributes), what is never replaced (a name that is not there when it was looked
// at), which names of the temporary pattern a walk removes, what is never read (a device
// named directly) and what a folder moved during the conversion gets. Cases made from the
// Linux side run under Wine only (tests/windows/README.md says what each takes on Windows).
#include <gtest/gtest.h>
#include <windows.h>
// sddl.h needs windows.h first.
#include <sddl.h>

#include <atomic>
#include <thread>
#include <vector>

#include "RunProgram.h"
#include "TestFiles.h"
#include "UnixSide.h"

namespace {

using namespace testfiles;
using unixside::RunShell;
using unixside::UnderWine;

const std::string kPrefix = "velmoran-endecode: ";
// Owner, group and access list: what SecurityText reads and the tests compare. The audit list is
// left out, so READ_CONTROL is enough to read them.
constexpr SECURITY_INFORMATION kKept =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

std::string FileText(const std::filesystem::path& path) {
  const Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

bool HasLine(const std::string& text, const std::string& line) {
  for (const auto& each : Lines(text))
    if (each == line) return true;
  return false;
}

// The file's owner, group and access list as text; "" when they cannot be read.
std::string SecurityText(const std::filesystem::path& path) {
  HANDLE file = CreateFileW(path.wstring().c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  // A fixed 64 KiB buffer. A larger descriptor makes GetKernelObjectSecurity fail, and the
  // function then returns "".
  std::vector<BYTE> security(65536);
  DWORD got = 0;
  const bool read = GetKernelObjectSecurity(file, kKept, security.data(), 65536, &got);
  CloseHandle(file);
  wchar_t* text = nullptr;
  // The text covers the same three parts as kKept, so two reads of an unchanged file give equal
  // strings.
  if (!read || !ConvertSecurityDescriptorToStringSecurityDescriptorW(security.data(), SDDL_REVISION_1, kKept,
                                                                     &text, nullptr))
    return {};
  const std::string result = Narrow(text);
  LocalFree(text);
  return result;
}

// Takes Everyone's entries out of the file's access list: a file only its owner (and the
// system) may read. Under Wine that is the file's mode losing its bits for others.
bool MakePrivate(const std::filesystem::path& path) {
  std::string text = SecurityText(path);
  // Removes each access entry whose trustee is WD, the SDDL name of Everyone. at points to
  // ";;;WD)", open to that entry's "(", and at + 6 is just past ")". E.g.
  // "D:(A;;FA;;;SY)(A;;FR;;;WD)" becomes "D:(A;;FA;;;SY)".
  for (std::size_t at; (at = text.find(";;;WD)")) != std::string::npos;) {
    const std::size_t open = text.rfind('(', at);
    text.erase(open, at + 6 - open);
  }
  PSECURITY_DESCRIPTOR security = nullptr;
  // Turns the text back into a descriptor, which LocalFree releases below.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Wide(text).c_str(), SDDL_REVISION_1, &security,
                                                            nullptr))
    return false;
  // WRITE_DAC is enough because only the access list is set; owner and group stay as they are.
  HANDLE file = CreateFileW(path.wstring().c_str(), WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  const bool set =
      file != INVALID_HANDLE_VALUE && SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, security);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  LocalFree(security);
  return set;
}

// Covers each mode that replaces a file: in place, source onto destination, -o, and a walk. In
// each, the replaced file must end with the owner, group and access list it had.
TEST(EndecodeReplaceWin32, AReplacedFileKeepsItsAccessListInEveryMode) {
  TempFolder folder;
  CreateDirectoryW((folder / "out").wstring().c_str(), nullptr);
  CreateDirectoryW((folder / "t").wstring().c_str(), nullptr);
  WriteBytes(folder / "src.txt", TextBytes("abc"));
  const std::string out = Utf8(folder / "out");
  struct Case {
    std::filesystem::path file;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {folder / "in.txt", {"-i", Utf8(folder / "in.txt")}},
      {folder / "dest.txt", {Utf8(folder / "src.txt"), Utf8(folder / "dest.txt")}},
      {folder / "out\\src.txt", {"-o", out, Utf8(folder / "src.txt")}},
      {folder / "t\\r.txt", {"-r", "-i", Utf8(folder / "t")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.file));
    // Written on each pass. src.txt, the source of two cases, is never a replaced file, so it
    // keeps "abc".
    WriteBytes(c.file, TextBytes("old"));
    ASSERT_TRUE(MakePrivate(c.file));
    const std::string before = SecurityText(c.file);
    // Confirms that no Everyone entry survived before the run.
    ASSERT_EQ(before.find(";;;WD)"), std::string::npos) << before;
    const ProgramRun run = RunEndecode(c.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(ReadBytes(c.file), TextBytes("old"));
    EXPECT_EQ(SecurityText(c.file), before) << "the access list was not kept";
    if (UnderWine()) {
      const std::string mode = "$(stat -c %a '" + unixside::UnixPath(c.file) + "')";
      // The leading 0 makes the shell read stat's digits as octal: mode 640 gives 0640 & 7 = 0,
      // and any bit left for others fails.
      EXPECT_EQ(RunShell(folder.Path(), "[ $(( 0" + mode + " & 7 )) = 0 ]"), 0) << "others may read it";
    }
  }
}

// Opens file without letting anyone delete or rename it, once the conversion's temporary
// file appears beside it, and holds it until release is set.
std::thread HoldWhenTheTemporaryAppears(const std::filesystem::path& file, std::atomic<bool>& held,
                                        std::atomic<bool>& release) {
  // The loop ends once held is set. The open shares reading and writing but not deletion, so while
  // held the file cannot be deleted, renamed or replaced. If the open fails, held stays false and
  // polling goes on.
  return std::thread([file, &held, &release] {
    const std::wstring pattern =
        (file.parent_path() / ("." + file.filename().string() + ".velmoran-*")).wstring();
    for (int waited = 0; waited < 30000 && !held; ++waited) {
      WIN32_FIND_DATAW data;
      HANDLE find = FindFirstFileW(pattern.c_str(), &data);
      if (find == INVALID_HANDLE_VALUE) {
        Sleep(1);
        continue;
      }
      FindClose(find);
      HANDLE open = CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
      held = open != INVALID_HANDLE_VALUE;
      while (held && !release) Sleep(1);
      if (held) CloseHandle(open);
    }
  });
}

// The rename onto the held file fails. The run must stop on its own, report one error, and leave
// big.txt as it was with no temporary beside it.
TEST(EndecodeReplaceWin32, AFailedRenameLeavesTheOldFileUnderItsNameAndNoTemporary) {
  TempFolder folder;
  Bytes original = RandomBytes(48 << 20, 3);
  for (auto& byte : original) byte = byte == 0 ? 1 : byte;
  WriteBytes(folder / "big.txt", original);
  std::atomic<bool> held{false}, release{false};
  std::thread holder = HoldWhenTheTemporaryAppears(folder / "big.txt", held, release);
  const ProgramRun run = RunEndecode({"-i", Utf8(folder / "big.txt")});
  // Set only after the run has returned, so the program cannot have waited for the holder to let
  // go.
  release = true;
  holder.join();
  ASSERT_TRUE(held) << "the temporary file was never seen";
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  ASSERT_EQ(Lines(run.errors).size(), 1u) << run.errors;
  EXPECT_EQ(Lines(run.errors)[0].rfind(kPrefix + Utf8(folder / "big.txt") + ": ", 0), 0u) << run.errors;
  EXPECT_TRUE(ReadBytes(folder / "big.txt") == original) << "the file is not what it was";
  // big.txt must be the only name left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    EXPECT_EQ(entry.path().filename(), "big.txt") << "left: " << Utf8(entry.path());
}

TEST(EndecodeReplaceWin32, AReplacedFileKeepsItsHiddenAndSystemAttributes) {
  TempFolder folder;
  WriteBytes(folder / "a.txt", TextBytes("abc"));
  const std::wstring name = (folder / "a.txt").wstring();
  ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  const ProgramRun run = RunEndecode({"-i", Utf8(folder / "a.txt")});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "a.txt"), TextBytes("zyx"));
  // Both attributes must still be set on the replaced file.
  EXPECT_EQ(GetFileAttributesW(name.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM});
  SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Sets the file's last write time back by minutes.
void Age(const std::filesystem::path& path, int minutes) {
  HANDLE file = CreateFileW(path.wstring().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // ULARGE_INTEGER joins the two 32-bit halves into one 64-bit number for the subtraction.
  ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
  time.QuadPart -= ULONGLONG{600000000} * minutes;
  const FILETIME then{time.LowPart, time.HighPart};
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &then));
  CloseHandle(file);
}

// Three names of the temporary pattern. .alone has no alone.txt beside it and is left and reported
// though 20 minutes old. .fresh, just written beside fresh.txt, is kept. .old, 11 minutes old
// beside old.txt, is removed.
TEST(EndecodeReplaceWin32, OnlyAnOldTemporaryNameBesideItsFileIsRemovedAsALeftover) {
  TempFolder folder;
  CreateDirectoryW((folder / "t").wstring().c_str(), nullptr);
  const std::filesystem::path t = folder / "t";
  WriteBytes(t / ".alone.txt.velmoran-AbC123", TextBytes("mine"));  // nothing beside it
  Age(t / ".alone.txt.velmoran-AbC123", 20);
  WriteBytes(t / "fresh.txt", TextBytes("abc"));
  WriteBytes(t / ".fresh.txt.velmoran-AbC123", TextBytes("in use"));  // written just now
  WriteBytes(t / "old.txt", TextBytes("abc"));
  WriteBytes(t / ".old.txt.velmoran-AbC123", TextBytes("left"));
  Age(t / ".old.txt.velmoran-AbC123", 11);
  const ProgramRun run = RunEndecode({"-v", "-r", "-i", Utf8(t)});
  // The one error, for the name with nothing beside it, gives status 1 though every file was
  // converted.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors),
            std::vector<std::string>{kPrefix + Utf8(t / ".alone.txt.velmoran-AbC123") +
                                     ": named as a temporary file of this converter, but no file of its "
                                     "name is beside it; left as it is"});
  EXPECT_TRUE(HasLine(
      run.output, Utf8(t / ".old.txt.velmoran-AbC123") + ": leftover of an interrupted conversion, removed"))
      << run.output;
  EXPECT_EQ(ReadBytes(t / ".alone.txt.velmoran-AbC123"), TextBytes("mine"));
  EXPECT_EQ(ReadBytes(t / ".fresh.txt.velmoran-AbC123"), TextBytes("in use"));
  EXPECT_FALSE(std::filesystem::exists(t / ".old.txt.velmoran-AbC123"));
  // fresh.txt is converted even with a fresh temporary name beside it.
  EXPECT_EQ(ReadBytes(t / "fresh.txt"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(t / "old.txt"), TextBytes("zyx"));
}

TEST(EndecodeReplaceWin32, ADestinationThatWasNotThereIsNeverReplaced) {
  // Wine shows no dangling Linux link: the program finds no destination, and its new file
  // must then take a name that nothing holds, never the link's.
  if (!UnderWine()) GTEST_SKIP() << "needs Linux links";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  CreateDirectoryW((folder / "out").wstring().c_str(), nullptr);
  WriteBytes(folder / "src.txt", TextBytes("abc"));
  // Two dangling links: one as a destination, and one in out where -o would put src.txt.
  // nowhere.txt does not exist.
  ASSERT_EQ(RunShell(folder.Path(), "ln -s nowhere.txt lnk.txt && ln -s ../nowhere.txt out/src.txt"), 0);
  const std::vector<std::vector<std::string>> runs = {
      {Utf8(folder / "src.txt"), Utf8(folder / "lnk.txt")},
      {"-o", Utf8(folder / "out"), Utf8(folder / "src.txt")},
  };
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments.back());
    const ProgramRun run = RunEndecode(arguments);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_EQ(Lines(run.errors).size(), 1u) << run.errors;
  }
  // Both links remain, nothing was created at their target, and no temporary is left in either
  // folder.
  EXPECT_EQ(RunShell(folder.Path(),
                     "[ -L lnk.txt ] && [ -L out/src.txt ] && [ ! -e nowhere.txt ] && "
                     "[ -z \"$(ls -A . out | grep velmoran)\" ]"),
            0);
  EXPECT_EQ(ReadBytes(folder / "src.txt"), TextBytes("abc"));
}

TEST(EndecodeReplaceWin32, ADeviceNamedDirectlyIsRefusedAndNeverRead) {
  if (!UnderWine()) GTEST_SKIP() << "device files are made from the Linux side";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  // A character device and a link to /dev/urandom, both under .txt names.
  ASSERT_EQ(RunShell(folder.Path(), "mknod zero.txt c 1 5 && ln -s /dev/urandom random.txt"), 0)
      << "needs root for mknod";
  const std::string loader =
      "loader=/usr/lib/wine/wine64; [ \"$WINEARCH\" = win32 ] && loader=/usr/lib/wine/wine\n";
  struct Case {
    std::string arguments;
    std::string named;
  };
  const Case cases[] = {
      {"-i zero.txt", "zero.txt"},
      {"-i random.txt", "random.txt"},
      {"zero.txt out.txt", "zero.txt"},
      {"random.txt out.txt", "random.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // A file size cap of 1 MiB and a minute: a run that reads the device for ever stops.
    ASSERT_EQ(RunShell(folder.Path(), loader + "(ulimit -f 2048; timeout 60 \"$loader\" '" +
                                          std::string(VELMORAN_ENDECODE) + "' " + c.arguments +
                                          " >output 2>errors; echo $? >status)"),
              0);
    EXPECT_EQ(FileText(folder / "status"), "1\n");
    EXPECT_EQ(Lines(FileText(folder / "errors")),
              std::vector<std::string>{kPrefix + c.named + ": not a regular file"});
    // Checked after each case: no destination created and no temporary left.
    EXPECT_EQ(RunShell(folder.Path(), "[ ! -e out.txt ] && [ -z \"$(ls -A | grep velmoran)\" ]"), 0);
  }
}

TEST(EndecodeReplaceWin32, AFolderMovedDuringTheConversionGetsNothingAndKeepsNoTemporary) {
  if (!UnderWine()) GTEST_SKIP() << "moves a folder holding an open file, which Windows refuses";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  CreateDirectoryW((folder / "t").wstring().c_str(), nullptr);
  CreateDirectoryW((folder / "t\\b").wstring().c_str(), nullptr);
  CreateDirectoryW((folder / "out").wstring().c_str(), nullptr);
  CreateDirectoryW((folder / "elsewhere").wstring().c_str(), nullptr);
  // 96 MiB (seed 7), so the conversion lasts while the folder is moved.
  Bytes original = RandomBytes(96 << 20, 7);
  for (auto& byte : original) byte = byte == 0 ? 1 : byte;
  WriteBytes(folder / "t\\b\\big.txt", original);
  // Runs with paths relative to the temporary folder. Once the temporary appears in out/t/b, it
  // moves out/t/b to moved and puts a link to ../../elsewhere in its place, which from out/t
  // reaches the top folder's elsewhere. find then lists any non-empty temporary left in either
  // place.
  const std::string script =
      "loader=/usr/lib/wine/wine64; [ \"$WINEARCH\" = win32 ] && loader=/usr/lib/wine/wine\n"
      "\"$loader\" '" +
      std::string(VELMORAN_ENDECODE) +
      "' -r -o out t >output 2>errors &\n"
      "program=$!; tries=0\n"
      "until ls -A out/t/b 2>/dev/null | grep -q '^\\.big\\.txt\\.velmoran-'; do\n"
      "  tries=$((tries + 1)); [ $tries -gt 3000 ] && break; sleep 0.01\n"
      "done\n"
      "mv out/t/b moved && ln -s ../../elsewhere out/t/b\n"
      "wait $program; echo $? >status\n"
      "find moved elsewhere -name '.big.txt.velmoran-*' -size +0 >left";
  ASSERT_EQ(RunShell(folder.Path(), script), 0);
  EXPECT_EQ(FileText(folder / "status"), "1\n");
  // The error gives the path as the program built it from the relative "out".
  EXPECT_EQ(
      Lines(FileText(folder / "errors")),
      std::vector<std::string>{kPrefix + "out\\t\\b\\big.txt: its folder was moved or replaced while it "
                                         "was being converted; left as it is"});
  EXPECT_EQ(FileText(folder / "left"), "") << "a temporary file holding the content was left";
  // Nothing was written through the new link into elsewhere, and no big.txt was completed in the
  // moved folder.
  EXPECT_EQ(RunShell(folder.Path(), "[ -z \"$(ls -A elsewhere)\" ] && [ ! -e moved/big.txt ]"), 0);
}

}  // namespace
