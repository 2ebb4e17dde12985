// velmoran-endecode behaviour that depends on Windows file semantics and its console
// program conventions.
#include <gtest/gtest.h>
#include <windows.h>

#include "RunProgram.h"
#include "RunProgramWin32.h"
#include "TestFiles.h"
#include "UnixSide.h"

namespace {

using namespace testfiles;
using unixside::RunShell;
using unixside::UnderWine;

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

// A folder t holding ok.txt and files whose Linux names hold \ and :, which Windows would
// take as paths: to victim.txt beside t, to victim2.txt by its full path, and to b.txt on
// drive A:. Only Wine can show such names (Linux or a network share makes them).
struct OddNames {
  TempFolder folder;
  unixside::LinuxCleanup cleanup{folder.Path()};
  OddNames() {
    CreateDirectoryW((folder / "t").wstring().c_str(), nullptr);
    WriteBytes(folder / "t\\ok.txt", TextBytes("abc"));
    WriteBytes(folder / "victim.txt", TextBytes("abc"));
    WriteBytes(folder / "victim2.txt", TextBytes("abc"));
    const std::string full = Utf8(folder / "victim2.txt");
    EXPECT_EQ(RunShell(folder.Path(), "printf abc >'t/..\\victim.txt' && printf abc >'t/" + full +
                                          "' && printf abc >'t/a:b.txt'"),
              0);
  }
  void ExpectVictimsUntouched() {
    EXPECT_EQ(ReadBytes(folder / "victim.txt"), TextBytes("abc"));
    EXPECT_EQ(ReadBytes(folder / "victim2.txt"), TextBytes("abc"));
  }
  // The lines of errors that name an odd entry as skipped.
  static std::size_t SkippedLines(const std::string& errors) {
    std::size_t count = 0;
    for (const auto& line : Lines(errors))
      if (line.find("which Windows takes as a path; skipped") != std::string::npos) ++count;
    return count;
  }
};

TEST(EndecodeWin32, ListingNamesHoldingSeparatorsOrColonsAreReportedAndSkipped) {
  if (!UnderWine()) GTEST_SKIP() << "Windows makes no such names";
  OddNames odd;
  const ProgramRun inPlace = RunEndecode({"-r", "-i", Utf8(odd.folder / "t")});
  EXPECT_EQ(inPlace.exitCode, 1) << inPlace.errors;
  EXPECT_EQ(OddNames::SkippedLines(inPlace.errors), 3u) << inPlace.errors;
  EXPECT_EQ(ReadBytes(odd.folder / "t\\ok.txt"), TextBytes("zyx"));
  odd.ExpectVictimsUntouched();

  CreateDirectoryW((odd.folder / "out").wstring().c_str(), nullptr);
  const ProgramRun toFolder = RunEndecode({"-r", "-o", Utf8(odd.folder / "out"), Utf8(odd.folder / "t")});
  EXPECT_EQ(toFolder.exitCode, 1) << toFolder.errors;
  EXPECT_EQ(OddNames::SkippedLines(toFolder.errors), 3u) << toFolder.errors;
  EXPECT_EQ(ReadBytes(odd.folder / "out\\t\\ok.txt"), TextBytes("abc"));

  const ProgramRun check = RunEndecode({"--check", "-r", Utf8(odd.folder / "t")});
  EXPECT_EQ(check.exitCode, 1) << check.errors;
  EXPECT_EQ(OddNames::SkippedLines(check.errors), 3u) << check.errors;
  EXPECT_EQ(Lines(check.output).size(), 1u) << check.output;
  odd.ExpectVictimsUntouched();
}

// A handle on path as a shell's redirection opens it: ">>" appends, "<" reads.
HANDLE OpenForAppend(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

HANDLE OpenForRead(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(EndecodeWin32, StandardOutputThatIsTheSourceIsRefused) {
  // "- - < big.dat >> big.dat" and "big.dat - >> big.dat": the output would feed the
  // input for ever, or add the converted file to itself.
  TempFolder folder;
  const Bytes original = RandomBytes(3 << 20, 7);
  struct Case {
    const char* name;
    bool sourceIsStandardInput;
  };
  for (const Case& c : {Case{"- - < big.dat >> big.dat", true}, Case{"big.dat - >> big.dat", false}}) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder / "big.dat", original);
    HANDLE out = OpenForAppend(folder / "big.dat");
    WriteBytes(folder / "empty", {});
    HANDLE in = OpenForRead(folder / (c.sourceIsStandardInput ? "big.dat" : "empty"));
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    const std::string source = c.sourceIsStandardInput ? "-" : Utf8(folder / "big.dat");
    const ProgramRun run = RunEndecodeOn({source, "-"}, in, out);
    CloseHandle(in);
    CloseHandle(out);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("input file is output file"), std::string::npos) << run.errors;
    EXPECT_EQ(ReadBytes(folder / "big.dat"), original);
  }
}

TEST(EndecodeWin32, StandardOutputThatIsTheSourceIsRefusedWhenALinuxShellOpenedIt) {
  // Wine makes the standard handles of a program started from a Linux shell out of its
  // descriptors; GetFileInformationByHandle fails on those. The file size limit stops a
  // run that is not refused.
  if (!UnderWine()) GTEST_SKIP() << "only Wine makes such handles";
  TempFolder folder;
  const Bytes original = RandomBytes(3 << 20, 9);
  const std::string program = VELMORAN_ENDECODE;
  const std::string run =
      "loader=/usr/lib/wine/wine64; [ \"$WINEARCH\" = win32 ] && loader=/usr/lib/wine/wine\n"
      "ulimit -f 16384\n"
      "\"$loader\" '" +
      program + "' \"$@\" 2>errors\n";
  for (const std::string& arguments :
       {std::string("- - <big.dat >>big.dat"), std::string("big.dat - >>big.dat")}) {
    SCOPED_TRACE(arguments);
    WriteBytes(folder / "big.dat", original);
    const std::string script = "run() {\n" + run + "}\nrun " + arguments + "; echo $? >status";
    ASSERT_EQ(RunShell(folder.Path(), script), 0);
    EXPECT_EQ(ReadBytes(folder / "status"), TextBytes("1\n"));
    const Bytes errors = ReadBytes(folder / "errors");
    EXPECT_NE(std::string(errors.begin(), errors.end()).find("input file is output file"), std::string::npos);
    EXPECT_EQ(ReadBytes(folder / "big.dat"), original);
  }
}

TEST(EndecodeWin32, FilesWithDeviceNamesAreRefusedAndLeftAsTheyAre) {
  // Windows takes nul.txt and aux for devices in any folder; a Linux file may have such a
  // name (only Wine shows one; Windows cannot make it). Reading AUX could wait for ever.
  if (!UnderWine()) GTEST_SKIP() << "Windows makes no such files";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  CreateDirectoryW((folder / "t").wstring().c_str(), nullptr);
  CreateDirectoryW((folder / "out").wstring().c_str(), nullptr);
  WriteBytes(folder / "t\\ok.txt", TextBytes("abc"));
  ASSERT_EQ(RunShell(folder.Path(), "printf abc >t/nul.txt && printf abc >t/aux"), 0);
  const std::string nul = Utf8(folder / "t\\nul.txt"), aux = Utf8(folder / "t\\aux");
  struct Case {
    std::vector<std::string> arguments;
    std::string refused;  // the path named in the one error line
    std::string reason;
  };
  const Case cases[] = {
      {{"-i", nul}, nul, "nul.txt is a device name on Windows"},
      {{"-o", Utf8(folder / "out"), nul}, nul, "nul.txt is a device name on Windows"},
      {{"-o", Utf8(folder / "out"), aux}, aux, "aux is a device name on Windows"},
      {{Utf8(folder / "t\\ok.txt"), Utf8(folder / "aux.txt")},
       Utf8(folder / "aux.txt"),
       "aux.txt is a device name on Windows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    const ProgramRun run = RunEndecode(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors),
              std::vector<std::string>{"velmoran-endecode: " + c.refused + ": " + c.reason});
  }
  // The walk passes over such names (Wine lists none), or refuses them as above.
  RunEndecode({"-r", "-i", Utf8(folder / "t")});
  EXPECT_EQ(ReadBytes(folder / "t\\ok.txt"), TextBytes("zyx"));
  EXPECT_EQ(RunShell(folder.Path(), "[ \"$(cat t/nul.txt)$(cat t/aux)\" = abcabc ] && [ -z \"$(ls out)\" ]"),
            0)
      << "a file with a device's name was changed, or something was written to out";

  // The device named as itself is still written directly.
  const ProgramRun device = RunEndecode({Utf8(folder / "t\\ok.txt"), "NUL"});
  EXPECT_EQ(device.exitCode, 0) << device.errors;
}

TEST(EndecodeWin32, AnExtendedLengthOutputFolderIsTheSameFolder) {
  // "\\?\C:\out" names C:\out; the rule that keeps outputs inside it compares one form.
  TempFolder folder;
  CreateDirectoryW((folder / "t").wstring().c_str(), nullptr);
  CreateDirectoryW((folder / "t\\out").wstring().c_str(), nullptr);
  CreateDirectoryW((folder / "out").wstring().c_str(), nullptr);
  WriteBytes(folder / "t\\a.txt", TextBytes("abc"));
  const std::string extended = "\\\\?\\" + Utf8(folder.Path());

  const ProgramRun one = RunEndecode({"-o", extended + "\\out", Utf8(folder / "t\\a.txt")});
  EXPECT_EQ(one.exitCode, 0) << one.errors;
  EXPECT_EQ(ReadBytes(folder / "out\\a.txt"), TextBytes("zyx"));

  // The output folder inside the tree, named in the other form, is still not walked.
  const ProgramRun tree = RunEndecode({"-r", "-o", extended + "\\t\\out", Utf8(folder / "t")});
  EXPECT_EQ(tree.exitCode, 0) << tree.errors;
  EXPECT_EQ(ReadBytes(folder / "t\\out\\t\\a.txt"), TextBytes("zyx"));
  EXPECT_FALSE(std::filesystem::exists(folder / "t\\out\\t\\out")) << "the output folder was walked";

  // Still refused: an output outside the folder.
  const ProgramRun outside = RunEndecode({"-r", "-o", extended + "\\out", extended + "\\t\\.."});
  EXPECT_EQ(outside.exitCode, 1) << outside.errors;
}

TEST(EndecodeWin32, FolderLinksAreNotFollowedByTheWalk) {
  // Linux links stand in for Windows links under Wine, which shows them as plain folders;
  // a link made by CreateSymbolicLinkW is a reparse point, as a Windows link or junction is
  // (Wine 8 reports success for one but makes none).
  if (!UnderWine()) GTEST_SKIP() << "needs Linux links";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  CreateDirectoryW((folder / "ext").wstring().c_str(), nullptr);
  CreateDirectoryW((folder / "t").wstring().c_str(), nullptr);
  CreateDirectoryW((folder / "t\\sub").wstring().c_str(), nullptr);
  WriteBytes(folder / "ext\\e.txt", TextBytes("abc"));
  WriteBytes(folder / "t\\sub\\s.txt", TextBytes("abc"));
  ASSERT_EQ(RunShell(folder.Path(),
                     "ln -s ../ext t/linkdir && ln -s .. t/sub/loop && ln -s \"$PWD/ext\" t/absolute"),
            0);
  const bool windowsLink =
      CreateSymbolicLinkW((folder / "t\\winlink").wstring().c_str(), (folder / "ext").wstring().c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY);

  const ProgramRun run = RunEndecode({"-r", "-v", "-i", Utf8(folder / "t")});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(Lines(run.output).size(), 1u) << run.output;
  EXPECT_EQ(ReadBytes(folder / "t\\sub\\s.txt"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "ext\\e.txt"), TextBytes("abc"))
      << (windowsLink ? "with" : "without") << " a link made by CreateSymbolicLinkW";
}

TEST(EndecodeWin32, ALinkHasItsTargetReplacedAndStaysALink) {
  // Linux links stand in for Windows links under Wine, which shows them as plain files.
  if (!UnderWine()) GTEST_SKIP() << "needs Linux links";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  for (const char* name : {"ext", "t", "out"}) CreateDirectoryW((folder / name).wstring().c_str(), nullptr);
  WriteBytes(folder / "src.txt", TextBytes("abc"));
  WriteBytes(folder / "link.txt", TextBytes("abc"));
  struct Case {
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {{"-i", Utf8(folder / "t\\link.txt")}},
      {{Utf8(folder / "src.txt"), Utf8(folder / "t\\link.txt")}},
      // -o DIR follows only a link that stays inside DIR: EndecodeHostileWin32Test.cpp.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    ASSERT_EQ(RunShell(folder.Path(),
                       "rm -f t/link.txt out/link.txt && printf abc >ext/e.txt && "
                       "ln -s ../ext/e.txt t/link.txt && ln -s ../ext/e.txt out/link.txt"),
              0);
    const ProgramRun run = RunEndecode(c.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(folder / "ext\\e.txt"), TextBytes("zyx"));
    EXPECT_EQ(RunShell(folder.Path(), "[ -L t/link.txt ] && [ -L out/link.txt ]"), 0)
        << "a link was replaced";
  }

  // Inside a folder, a link is passed over: its target lies outside the tree. One named
  // as a temporary file is not removed, and neither is its target: with no file of its
  // name beside it, it is named and left.
  ASSERT_EQ(RunShell(folder.Path(),
                     "printf abc >ext/e.txt && printf abc >t/ok.txt && "
                     "ln -s ../ext/e.txt t/.e.txt.velmoran-ABCDEF"),
            0);
  const ProgramRun walk = RunEndecode({"-r", "-i", Utf8(folder / "t")});
  EXPECT_EQ(walk.exitCode, 1);
  EXPECT_EQ(Lines(walk.errors),
            std::vector<std::string>{"velmoran-endecode: " + Utf8(folder / "t\\.e.txt.velmoran-ABCDEF") +
                                     ": named as a temporary file of this converter, but "
                                     "no file of its name is beside it; left as it is"});
  EXPECT_EQ(ReadBytes(folder / "ext\\e.txt"), TextBytes("abc"));
  EXPECT_EQ(ReadBytes(folder / "t\\ok.txt"), TextBytes("zyx"));
  EXPECT_EQ(RunShell(folder.Path(), "[ -L t/link.txt ] && [ -L t/.e.txt.velmoran-ABCDEF ]"), 0);

  // A link made by CreateSymbolicLinkW (a reparse point, as on Windows). Wine 8 reports
  // success but makes none; then this part has nothing to try.
  const std::wstring winlink = (folder / "t\\winlink.txt").wstring();
  if (CreateSymbolicLinkW(winlink.c_str(), (folder / "ext\\e.txt").wstring().c_str(), 0) &&
      GetFileAttributesW(winlink.c_str()) != INVALID_FILE_ATTRIBUTES) {
    const ProgramRun run = RunEndecode({"-i", Utf8(folder / "t\\winlink.txt")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(folder / "ext\\e.txt"), TextBytes("zyx"));
    EXPECT_NE(GetFileAttributesW(winlink.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  }
}

TEST(EndecodeWin32, ADeepFolderIsWalkedOrRefusedLoudly) {
  // Over 260 characters: either the file in it is converted, or the run says why not.
  if (!UnderWine()) GTEST_SKIP() << "the tree is made from the Linux side";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  std::string deep = Utf8(folder.Path());
  std::string linuxDeep = ".";
  for (int level = 0; level < 30; ++level) {
    deep += "\\abcdefghij";
    linuxDeep += "/abcdefghij";
  }
  ASSERT_GT(deep.size(), 300u);
  const std::string make = "mkdir -p " + linuxDeep + " && printf abc >" + linuxDeep + "/f.txt";
  ASSERT_EQ(unixside::RunShell(folder.Path(), make), 0);
  for (const std::string& named : {deep, "\\\\?\\" + deep}) {
    SCOPED_TRACE(named.substr(0, 8));
    const ProgramRun run = RunEndecode({"-r", "-v", "-i", named});
    const bool converted =
        unixside::RunShell(folder.Path(), "[ \"$(cat " + linuxDeep + "/f.txt)\" = zyx ]") == 0;
    if (run.exitCode == 0) {
      EXPECT_TRUE(converted) << "success claimed, nothing converted";
      EXPECT_EQ(Lines(run.output).size(), 1u) << run.output;
      ASSERT_EQ(unixside::RunShell(folder.Path(), "printf abc >" + linuxDeep + "/f.txt"), 0);
    } else {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_FALSE(converted);
      ASSERT_EQ(Lines(run.errors).size(), 1u) << run.errors;
      EXPECT_NE(run.errors.find("abcdefghij:"), std::string::npos) << run.errors;
    }
  }
}

}  // namespace
