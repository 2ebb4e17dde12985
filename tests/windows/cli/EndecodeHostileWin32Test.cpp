// velmoran-endecode.exe in a hostile folder: links inside -o DIR, other spellings of a
// file, device files and device names, names Windows changes, leftovers, Ctrl-C, and the
// run's own standard output inside the tree. Most cases are made from the Linux side, so
// they run under Wine only (tests/windows/README.md says what each takes on Windows).
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "RunProgram.h"
#include "RunProgramWin32.h"
#include "TestFiles.h"
#include "UnixSide.h"

namespace {

using namespace testfiles;
using unixside::RunShell;
using unixside::UnderWine;

// Every error line the program writes starts with this text. Each expected line is built as
// kPrefix, then the path as given or as the program joins it, then ": " and the reason.
const std::string kPrefix = "velmoran-endecode: ";

// Creates the folders in the order given and ignores any CreateDirectoryW failure. A parent must
// therefore come before its child ("out" before "out\\t"), and a folder that already exists is no
// error.
void MakeFolders(const TempFolder& folder, std::initializer_list<const char*> names) {
  for (const char* name : names) CreateDirectoryW((folder / name).wstring().c_str(), nullptr);
}

// Matches whole lines from Lines(text), not substrings. It is used where the order of a run's
// lines is not fixed but each expected line must appear exactly.
bool HasLine(const std::string& text, const std::string& line) {
  for (const auto& each : Lines(text))
    if (each == line) return true;
  return false;
}

// A shell function that runs the program as the shell of a Linux user would, with a cap on
// the size of any file it writes and on its time, so that a run that reads a device for ever
// stops; its status goes to the file status.
std::string CappedRun(const std::string& arguments) {
  // Uses the 32-bit Wine loader when WINEARCH is win32. The subshell keeps the ulimit to this one
  // run. Because echo runs last, RunShell's status is always echo's, whatever the program did, so
  // callers read the program's own status from the file status.
  return "loader=/usr/lib/wine/wine64; [ \"$WINEARCH\" = win32 ] && loader=/usr/lib/wine/wine\n"
         "(ulimit -f 65536; timeout 120 \"$loader\" '" +
         std::string(VELMORAN_ENDECODE) + "' " + arguments + " >output 2>errors; echo $? >status)";
}

std::string FileText(const std::filesystem::path& path) {
  const Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Three links sit under out. out/b.txt and out/t/b.txt lead out of it, to z.txt and t/z.txt;
// out/c.txt leads to out/inner/c.txt inside it. The outward ones must be refused with their
// targets unwritten, and the inward one followed.
TEST(EndecodeHostileWin32, AnOutputThatALinkInsideTheFolderLeadsOutOfIsRefused) {
  if (!UnderWine()) GTEST_SKIP() << "needs Linux links";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  MakeFolders(folder, {"out", "out\\t", "out\\inner", "t"});
  for (const char* name : {"b.txt", "z.txt", "c.txt", "t\\b.txt", "t\\z.txt"})
    WriteBytes(folder / name, TextBytes("abc"));
  WriteBytes(folder / "out\\inner\\c.txt", TextBytes("old"));
  // A link's target is read relative to the link's own folder, so out/t/b.txt needs ../../ to
  // reach the top folder's t/z.txt.
  ASSERT_EQ(
      RunShell(folder.Path(),
               "ln -s ../z.txt out/b.txt && ln -s ../../t/z.txt out/t/b.txt && ln -s inner/c.txt out/c.txt"),
      0);
  const std::string out = Utf8(folder / "out");

  // b.txt is refused while z.txt in the same run is converted into out\z.txt; one refusal is
  // enough for status 1.
  const ProgramRun named = RunEndecode({"-o", out, Utf8(folder / "b.txt"), Utf8(folder / "z.txt")});
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_EQ(Lines(named.errors),
            std::vector<std::string>{kPrefix + out +
                                     "\\b.txt: a link inside the output folder leads out of it; refused"});
  // With -r the output mirrors the named folder under out, so t\b.txt goes to out\t\b.txt, which
  // is one of the outward links.
  const ProgramRun tree = RunEndecode({"-r", "-o", out, Utf8(folder / "t")});
  EXPECT_EQ(tree.exitCode, 1);
  EXPECT_EQ(Lines(tree.errors),
            std::vector<std::string>{kPrefix + out +
                                     "\\t\\b.txt: a link inside the output folder leads out "
                                     "of it; refused"});
  // Converting "abc" gives "zyx", as out\z.txt shows, so any write through a link would have
  // changed these targets.
  EXPECT_EQ(ReadBytes(folder / "z.txt"), TextBytes("abc"))
      << "a source outside DIR was written through a link";
  EXPECT_EQ(ReadBytes(folder / "t\\z.txt"), TextBytes("abc"));
  EXPECT_EQ(ReadBytes(folder / "out\\z.txt"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "out\\t\\z.txt"), TextBytes("zyx"));

  // A link that stays inside DIR has its target replaced and stays a link.
  const ProgramRun inside = RunEndecode({"-o", out, Utf8(folder / "c.txt")});
  EXPECT_EQ(inside.exitCode, 0) << inside.errors;
  // The inner file holds converted text, so the write went through the link to its target.
  EXPECT_EQ(ReadBytes(folder / "out\\inner\\c.txt"), TextBytes("zyx"));
  // All three are still links: the refused ones were left alone, and the inward one was not
  // replaced by a plain file.
  EXPECT_EQ(RunShell(folder.Path(), "[ -L out/c.txt ] && [ -L out/b.txt ] && [ -L out/t/b.txt ]"), 0);
}

TEST(EndecodeHostileWin32, NetworkFormsOfTheOutputFolderArePlacedExactlyOrRefused) {
  TempFolder folder;
  WriteBytes(folder / "a.txt", TextBytes("abc"));
  // "\localhost\share\out" on the current drive is where a mangled name would write.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  // The temporary folder's drive root plus "localhost", e.g. C:\localhost. This is where
  // "\localhost\share\out", a network name that lost one leading backslash, resolves on the
  // current drive.
  const std::filesystem::path onDrive = folder.Path().root_path() / "localhost";
  // Made in advance so that a run writing to the mangled name would succeed there and be caught by
  // the check after the loop.
  std::filesystem::create_directories(onDrive / "share\\out");
  struct Case {
    std::string folder;
    std::string named;  // the path in the one error line
  };
  // The long UNC form, the plain UNC form, and the device form "\\.\" followed by a drive path.
  // For the last, the error names the folder as given, not a file inside it.
  const Case cases[] = {
      {"\\\\?\\UNC\\localhost\\share\\out", "\\\\?\\UNC\\localhost\\share\\out\\a.txt"},
      {"\\\\localhost\\share\\out", "\\\\localhost\\share\\out\\a.txt"},
      {"\\\\.\\" + Utf8(folder.Path()), "\\\\.\\" + Utf8(folder.Path())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const ProgramRun run = RunEndecode({"-o", c.folder, Utf8(folder / "a.txt")});
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    ASSERT_EQ(Lines(run.errors).size(), 1u) << run.errors;
    // rfind with position 0 can only match at the start, so this checks that the one error line
    // begins with the prefix, the expected path and ": ", whatever reason follows.
    EXPECT_EQ(Lines(run.errors)[0].rfind(kPrefix + c.named + ": ", 0), 0u) << run.errors;
  }
  EXPECT_FALSE(std::filesystem::exists(onDrive / "share\\out\\a.txt")) << "written on the current drive";
  std::filesystem::current_path(before);
  // Removes the folder made on the drive root, which lies outside the temporary folder.
  std::filesystem::remove_all(onDrive);
}

// Appends a line to file as soon as the conversion's temporary file appears beside it.
std::thread AppendWhenTheTemporaryAppears(const std::filesystem::path& file, std::atomic<bool>& appended) {
  // file is copied into the thread, but appended is held by reference, so the caller must keep it
  // alive until join. The pattern is the program's temporary name beside the file. Polling gives
  // up after 30000 tries of at least 1 ms each, leaving appended false.
  return std::thread([file, &appended] {
    const std::wstring pattern =
        (file.parent_path() / ("." + file.filename().string() + ".velmoran-*")).wstring();
    for (int waited = 0; waited < 30000; ++waited) {
      WIN32_FIND_DATAW data;
      HANDLE find = FindFirstFileW(pattern.c_str(), &data);
      if (find != INVALID_HANDLE_VALUE) {
        FindClose(find);
        // Opened for appending only, with read and write sharing. It succeeds only if the
        // converter's own handle on the file shares writing.
        HANDLE out = CreateFileW(file.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD put = 0;
        // True only when the open worked and all 5 bytes were written.
        appended = out != INVALID_HANDLE_VALUE && WriteFile(out, "line\n", 5, &put, nullptr) && put == 5;
        CloseHandle(out);
        return;
      }
      Sleep(1);
    }
  });
}

TEST(EndecodeHostileWin32, AFileConvertedOntoItselfUnderAnotherSpellingIsLeftAsAnotherProgramChangedIt) {
  TempFolder folder;
  MakeFolders(folder, {"sub"});
  // 48 MiB (48 << 20 bytes, seed 11), large enough that the conversion is still running when the
  // thread sees its temporary file.
  Bytes original = RandomBytes(48 << 20, 11);
  // Every zero byte becomes 1, so the content holds no zero byte.
  for (auto& byte : original) byte = byte == 0 ? 1 : byte;
  const std::string big = Utf8(folder / "big.txt");
  // Three other spellings of big.txt: through "\.\", through "sub\..\", and with the long "\\?\"
  // prefix. Each run names the same file as source and destination while the thread appends a line
  // during the conversion.
  for (const std::string& other :
       {Utf8(folder.Path()) + "\\.\\big.txt", Utf8(folder.Path()) + "\\sub\\..\\big.txt", "\\\\?\\" + big}) {
    SCOPED_TRACE(other);
    // Restored on each pass, since the previous pass left the file with an appended line.
    WriteBytes(folder / "big.txt", original);
    std::atomic<bool> appended{false};
    std::thread appender = AppendWhenTheTemporaryAppears(folder / "big.txt", appended);
    const ProgramRun run = RunEndecode({big, other});
    appender.join();
    ASSERT_TRUE(appended) << "the temporary file was never seen";
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("changed while it was being converted; left as it is"), std::string::npos)
        << run.errors;
    Bytes expected = original;
    // The expected content is the original followed by "line\n": the program must leave the file
    // as the other writer made it.
    for (const char c : std::string("line\n")) expected.push_back(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(ReadBytes(folder / "big.txt") == expected) << "the other program's line was lost";
  }
}

TEST(EndecodeHostileWin32, DeviceFilesAndPipesInATreeArePassedOverAndNeverRead) {
  if (!UnderWine()) GTEST_SKIP() << "device files are made from the Linux side";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  MakeFolders(folder, {"t", "out"});
  WriteBytes(folder / "t\\ok.txt", TextBytes("abc"));
  // Makes a character device and a named pipe under .txt names; mknod needs root, hence the
  // message.
  ASSERT_EQ(RunShell(folder.Path(), "mknod t/zero.txt c 1 5 && mkfifo t/fifo.txt"), 0)
      << "needs root for mknod";
  const std::string t = Utf8(folder / "t");
  // Three runs over the same tree: in place, into out, and --check. Each must report both special
  // files as skipped, in exactly two lines; CappedRun's limits end any run that reads one for
  // ever.
  for (const std::string& arguments :
       {"-r -i '" + t + "'", "-r -o '" + Utf8(folder / "out") + "' '" + t + "'", "--check -r '" + t + "'"}) {
    SCOPED_TRACE(arguments);
    ASSERT_EQ(RunShell(folder.Path(), CappedRun(arguments)), 0);
    EXPECT_EQ(FileText(folder / "status"), "1\n");
    const std::string errors = FileText(folder / "errors");
    EXPECT_TRUE(HasLine(errors, kPrefix + t + "\\zero.txt: not a regular file; skipped")) << errors;
    EXPECT_TRUE(HasLine(errors, kPrefix + t + "\\fifo.txt: not a regular file; skipped")) << errors;
    EXPECT_EQ(Lines(errors).size(), 2u) << errors;
  }
  // The in-place run turned ok.txt into "zyx". The -o run then converted that "zyx" into
  // out\t\ok.txt, giving "abc", and --check changed nothing.
  EXPECT_EQ(ReadBytes(folder / "t\\ok.txt"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "out\\t\\ok.txt"), TextBytes("abc"));
  // The special files keep their kinds, out/t holds nothing but ok.txt, and no temporary file is
  // left in t.
  EXPECT_EQ(RunShell(folder.Path(),
                     "[ -c t/zero.txt ] && [ -p t/fifo.txt ] && [ -z \"$(ls -A out/t | grep -v ok.txt)\" ] "
                     "&& [ -z \"$(ls -A t | grep velmoran)\" ]"),
            0);
}

TEST(EndecodeHostileWin32, DeviceNamesInATreeAreEachReported) {
  if (!UnderWine()) GTEST_SKIP() << "Windows makes no such names";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  MakeFolders(folder, {"t", "t\\files"});
  // Five folders with names Windows treats as devices, with or without an extension, each holding
  // in.txt, plus three such file names in t/files.
  ASSERT_EQ(RunShell(folder.Path(),
                     "for d in con aux lpt1 nul.d com1.x; do mkdir t/$d && printf abc >t/$d/in.txt; done && "
                     "for f in nul.txt aux com1.log; do printf abc >t/files/$f; done"),
            0);
  WriteBytes(folder / "t\\files\\ok.txt", TextBytes("abc"));
  const ProgramRun run = RunEndecode({"-v", "-r", "-i", Utf8(folder / "t")});
  EXPECT_EQ(run.exitCode, 1);
  const std::string t = Utf8(folder / "t");
  for (const std::string name :
       {"con", "aux", "lpt1", "nul.d", "com1.x", "files\\nul.txt", "files\\aux", "files\\com1.log"}) {
    // The last part of name, as the message gives it. "files\\nul.txt" yields "nul.txt"; "con" has
    // no backslash, so find returns npos and the whole name is kept.
    const std::string leaf = name.substr(name.find('\\') == std::string::npos ? 0 : name.find('\\') + 1);
    EXPECT_TRUE(HasLine(run.errors, kPrefix + t + "\\" + name + ": " + leaf + " is a device name on Windows"))
        << name << "\n"
        << run.errors;
  }
  // Eight lines, one per name: the in.txt files inside device-named folders get no line of their
  // own, so those folders are not entered.
  EXPECT_EQ(Lines(run.errors).size(), 8u) << run.errors;
  // With -v, exactly one output line, for ok.txt, the only file converted.
  EXPECT_EQ(Lines(run.output).size(), 1u) << run.output;
  EXPECT_EQ(ReadBytes(folder / "t\\files\\ok.txt"), TextBytes("zyx"));
  // The eight device-named files together read "abc" eight times, so none was converted.
  EXPECT_EQ(RunShell(folder.Path(),
                     "[ \"$(cat t/*/in.txt t/files/nul.txt t/files/aux t/files/com1.log)\" = "
                     "abcabcabcabcabcabcabcabc ]"),
            0);
}

// Device names given straight to --check and --to, both as paths in the tree and as bare names
// (COM1, AUX). Each run must print nothing, write one refusal and create no destination.
TEST(EndecodeHostileWin32, CheckAndToRefuseDeviceNamesAndNeverWait) {
  if (!UnderWine()) GTEST_SKIP() << "Windows makes no such files";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  MakeFolders(folder, {"t"});
  ASSERT_EQ(RunShell(folder.Path(), "printf abc >t/aux && printf abc >t/com1.log && printf abc >t/nul.txt"),
            0);
  const std::string t = Utf8(folder / "t");
  // refused is the path as the message gives it; name is the part the message calls a device name.
  struct Case {
    std::vector<std::string> arguments;
    std::string refused;
    std::string name;
  };
  const Case cases[] = {
      {{"--check", t + "\\aux"}, t + "\\aux", "aux"},
      {{"--check", t + "\\com1.log"}, t + "\\com1.log", "com1.log"},
      {{"--check", t + "\\nul.txt"}, t + "\\nul.txt", "nul.txt"},
      {{"--check", "COM1"}, "COM1", "COM1"},
      {{"--check", "AUX"}, "AUX", "AUX"},
      {{"--to", "plain", "-i", t + "\\com1.log"}, t + "\\com1.log", "com1.log"},
      {{"--to", "encoded", t + "\\aux", Utf8(folder / "out.txt")}, t + "\\aux", "aux"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    const ProgramRun run = RunEndecode(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(Lines(run.errors),
              std::vector<std::string>{kPrefix + c.refused + ": " + c.name + " is a device name on Windows"});
  }
  // The --to encoded run with t\aux as its source left no out.txt.
  EXPECT_FALSE(std::filesystem::exists(folder / "out.txt"));
}

TEST(EndecodeHostileWin32, CtrlCRemovesTheTemporaryFileAndEndsWith130) {
  // Wine turns SIGINT into a console Ctrl-C event; TERM and HUP end a Wine process at once.
  if (!UnderWine()) GTEST_SKIP() << "sends SIGINT from the Linux side";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  // 96 MiB (seed 5), so the conversion is still going when the signal arrives.
  Bytes original = RandomBytes(96 << 20, 5);
  for (auto& byte : original) byte = byte == 0 ? 1 : byte;
  WriteBytes(folder / "big.txt", original);
  // Starts the program in the background and polls every 10 ms, up to 3000 times, for its
  // temporary file, then sends SIGINT and records the status. If the temporary never appears, the
  // signal is sent anyway and the status check fails. "|| true" keeps the script's status 0 when
  // grep finds no leftover.
  const std::string script =
      "loader=/usr/lib/wine/wine64; [ \"$WINEARCH\" = win32 ] && loader=/usr/lib/wine/wine\n"
      "\"$loader\" '" +
      std::string(VELMORAN_ENDECODE) +
      "' -i big.txt >output 2>errors &\n"
      "program=$!; tries=0\n"
      "until ls -A | grep -q '^\\.big\\.txt\\.velmoran-'; do\n"
      "  tries=$((tries + 1)); [ $tries -gt 3000 ] && break; sleep 0.01\n"
      "done\n"
      "kill -INT $program; wait $program; echo $? >status\n"
      "ls -A | grep velmoran >left || true";
  ASSERT_EQ(RunShell(folder.Path(), script), 0);
  // 130 is 128 plus 2, the number of SIGINT: the status a shell reports for a process ended by
  // that signal.
  EXPECT_EQ(FileText(folder / "status"), "130\n");
  EXPECT_EQ(FileText(folder / "left"), "") << "a temporary file was left";
  EXPECT_TRUE(ReadBytes(folder / "big.txt") == original) << "the file changed";
}

TEST(EndecodeHostileWin32, AUsersFileReachedByALeftoverNameInAnotherCaseIsKept) {
  if (!UnderWine()) GTEST_SKIP() << "needs a case-sensitive folder and Linux links";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  MakeFolders(folder, {"t"});
  // A user file with an upper-case VELMORAN suffix, and a link to it whose name fits the temporary
  // pattern apart from the case of its first part. Beside r.txt sits a real leftover, aged 11
  // minutes.
  ASSERT_EQ(
      RunShell(folder.Path(),
               "printf mine >t/.x.txt.VELMORAN-AB12CD && "
               "ln -s .x.txt.VELMORAN-AB12CD t/.X.TXT.velmoran-AB12CD && "
               "printf abc >t/.r.txt.velmoran-ABCDEF && touch -d '-11 minutes' t/.r.txt.velmoran-ABCDEF && "
               "printf abc >t/r.txt && printf abc >t/ok.txt"),
      0);
  const ProgramRun run = RunEndecode({"-v", "-r", "-i", Utf8(folder / "t")});
  EXPECT_EQ(run.exitCode, 1);
  // The link's name appears nowhere in the output, so it was not removed as a leftover.
  EXPECT_EQ(run.output.find(".X.TXT.velmoran-AB12CD"), std::string::npos) << run.output;
  EXPECT_TRUE(HasLine(run.output, Utf8(folder / "t\\.r.txt.velmoran-ABCDEF") +
                                      ": leftover of an interrupted conversion, removed"))
      << run.output;
  // The user's file and the link to it remain, the old leftover is gone, and ok.txt was converted.
  EXPECT_EQ(RunShell(folder.Path(),
                     "[ \"$(cat t/.x.txt.VELMORAN-AB12CD)\" = mine ] && [ -L t/.X.TXT.velmoran-AB12CD ] && "
                     "[ ! -e t/.r.txt.velmoran-ABCDEF ] && [ \"$(cat t/ok.txt)\" = zyx ]"),
            0)
      << run.errors;
}

TEST(EndecodeHostileWin32, AFolderNamedThroughALinkIsConverted) {
  if (!UnderWine()) GTEST_SKIP() << "needs Linux links";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  MakeFolders(folder, {"t", "t\\sub"});
  WriteBytes(folder / "t\\a.txt", TextBytes("abc"));
  WriteBytes(folder / "t\\sub\\s.txt", TextBytes("abc"));
  // tl is a Linux link to t; the run reaches the folder only through it.
  ASSERT_EQ(RunShell(folder.Path(), "ln -s t tl"), 0);
  const ProgramRun run = RunEndecode({"-r", "-i", Utf8(folder / "tl")});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "t\\a.txt"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "t\\sub\\s.txt"), TextBytes("zyx"));
  // The link is still a link, and neither folder holds a temporary.
  EXPECT_EQ(RunShell(folder.Path(), "[ -L tl ] && [ -z \"$(ls -A t t/sub | grep velmoran)\" ]"), 0);
}

TEST(EndecodeHostileWin32, NamesEndingInADotOrASpaceAreReportedAndNoOtherFileIsConverted) {
  if (!UnderWine()) GTEST_SKIP() << "Windows makes no such names";
  TempFolder folder;
  const unixside::LinuxCleanup cleanup(folder.Path());
  MakeFolders(folder, {"t"});
  // a.txt and "a.txt." side by side, plus three folders named "...", "sub." and " ", each holding
  // in.txt.
  ASSERT_EQ(RunShell(folder.Path(),
                     "printf abc >t/a.txt && printf abc >'t/a.txt.' && "
                     "for d in ... sub. ' '; do mkdir \"t/$d\" && printf abc >\"t/$d/in.txt\"; done"),
            0);
  const std::string t = Utf8(folder / "t");
  const ProgramRun named = RunEndecode({"-i", t + "\\a.txt."});
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_EQ(Lines(named.errors),
            std::vector<std::string>{
                kPrefix + t + "\\a.txt.: the name ends in a dot or a space, which Windows drops; skipped"});
  // Windows drops a trailing dot, so "a.txt." opened as given would reach a.txt; a.txt must still
  // be "abc".
  EXPECT_EQ(ReadBytes(folder / "t\\a.txt"), TextBytes("abc")) << "another file was converted for it";

  const ProgramRun tree = RunEndecode({"-r", "-i", t});
  EXPECT_EQ(tree.exitCode, 1);
  for (const std::string name : {"a.txt.", "...", "sub.", " "})
    EXPECT_TRUE(HasLine(tree.errors, kPrefix + t + "\\" + name +
                                         ": the name ends in a dot or a space, which Windows drops; skipped"))
        << name << "\n"
        << tree.errors;
  // Four lines: the in.txt files inside the three folders get no line of their own, so those
  // folders are not entered.
  EXPECT_EQ(Lines(tree.errors).size(), 4u) << tree.errors;
  EXPECT_EQ(ReadBytes(folder / "t\\a.txt"), TextBytes("zyx"));
  // The four files under names Windows changes each still read "abc".
  EXPECT_EQ(RunShell(folder.Path(),
                     "[ \"$(cat 't/a.txt.' t/.../in.txt t/sub./in.txt 't/ /in.txt')\" = abcabcabcabc ]"),
            0);
}

TEST(EndecodeHostileWin32, TheRunsOwnStandardOutputInsideTheTreeIsPassedOver) {
  TempFolder folder;
  MakeFolders(folder, {"t", "out"});
  WriteBytes(folder / "t\\a.txt", TextBytes("abc"));
  WriteBytes(folder / "t\\z.txt", TextBytes("abc"));
  // One pass in place and one into out; CREATE_ALWAYS empties log.txt at the start of each.
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "-i" : "-o");
    // The handle is made inheritable so the child process can take it as standard output.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE log = CreateFileW((folder / "t\\log.txt").wstring().c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    // The NUL device as standard input, so the run has nothing to read there.
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(log, INVALID_HANDLE_VALUE);
    const std::vector<std::string> arguments =
        inPlace ? std::vector<std::string>{"-v", "-r", "-i", Utf8(folder / "t")}
                : std::vector<std::string>{"-v", "-r", "-o", Utf8(folder / "out"), Utf8(folder / "t")};
    const ProgramRun run = RunEndecodeOn(arguments, input, log);
    CloseHandle(log);
    CloseHandle(input);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{kPrefix + Utf8(folder / "t\\log.txt") +
                                                          ": the run's own standard output; skipped"});
    // Two lines, one per converted file (a.txt, z.txt). Together with " -> ", this shows the log
    // holds the verbose output, not a converted copy of itself.
    EXPECT_EQ(Lines(FileText(folder / "t\\log.txt")).size(), 2u) << FileText(folder / "t\\log.txt");
    EXPECT_NE(FileText(folder / "t\\log.txt").find(" -> "), std::string::npos) << "the log was converted";
  }
  // The -o pass wrote no copy of the log into out.
  EXPECT_FALSE(std::filesystem::exists(folder / "out\\t\\log.txt"));
}

}  // namespace
