// velmoran-endecode behaviour that needs POSIX to bring about: file size limits, full
// and closed outputs, permissions, the system's exact reasons, sources of 2 GiB and more.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>

#include "EnDecode.h"
#include "RunProgramPosix.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

// A write beyond limit bytes fails with EFBIG instead of killing the program.
std::function<void()> FileSizeLimit(rlim_t limit) {
  return [limit] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
  };
}

ChildSetup Output(const std::string& path) {
  ChildSetup setup;
  setup.outputPath = path;
  return setup;
}

ChildSetup ClosedOutput() {
  ChildSetup setup;
  setup.closedOutput = true;
  return setup;
}

class EndecodePosix : public testing::Test {
 protected:
  std::string P(const std::string& name) const { return Utf8(folder / name); }
  TempFolder folder;
};

TEST_F(EndecodePosix, ShortWriteLeavesTheOldFileIntact) {
  const Bytes source = RandomBytes(3 << 20, 41);
  const Bytes old = TextBytes("the old content");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string kept;
  };
  const Case cases[] = {
      {"into another file", {P("in"), P("out")}, "out"},
      {"in place", {"-i", P("in")}, "in"},
      {"from a stream", {"-", P("out")}, "out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder / "in", source);
    WriteBytes(folder / "out", old);
    ChildSetup setup;
    setup.prepare = FileSizeLimit(1 << 20);

    const ProgramRun run = RunEndecodeWith(c.arguments, std::string(source.begin(), source.end()), setup);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors),
              std::vector<std::string>{"velmoran-endecode: " + P(c.kept) + ": File too large"});
    EXPECT_EQ(ReadBytes(folder / "in"), source);
    EXPECT_EQ(ReadBytes(folder / "out"), old);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in", "out"})) << "a temporary file was left";
  }
}

TEST_F(EndecodePosix, StandardOutputThatCannotTakeTheBytesIsAFailure) {
  WriteBytes(folder / "in", RandomBytes(1 << 20, 42));
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    ChildSetup setup;
    std::string reason;
  };
  const Case cases[] = {
      {"full device, from a stream", {"-", "-"}, Output("/dev/full"), "No space left on device"},
      {"full device, from a file", {P("in"), "-"}, Output("/dev/full"), "No space left on device"},
      {"full device as the destination", {P("in"), "/dev/full"}, ChildSetup(), "No space left on device"},
      {"closed pipe", {P("in"), "-"}, ClosedOutput(), "Broken pipe"},
      {"closed pipe, verbose", {"-v", P("in"), P("out")}, ClosedOutput(), "Broken pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun run = RunEndecodeWith(c.arguments, "some input", c.setup);
    EXPECT_EQ(run.exitCode, 1);
    const std::string where =
        c.arguments.back() == "-" || c.arguments[0] == "-v" ? "standard output" : c.arguments.back();
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{"velmoran-endecode: " + where + ": " + c.reason});
  }
}

TEST_F(EndecodePosix, ReasonsAreTheSystemsOwn) {
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "secret", TextBytes("abc"));
  WriteBytes(folder / "locked", TextBytes("old"));
  chmod((folder / "secret").c_str(), 0);
  chmod((folder / "locked").c_str(), 0444);
  fs::create_directory(folder / "dir");
  fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  // Root may read and write anything, so the program runs as an ordinary user.
  ChildSetup asNobody;
  asNobody.prepare = [] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
  };

  const ProgramRun run =
      RunEndecodeWith({"-i", P("missing"), P("dir"), P("secret"), P("locked")}, "", asNobody);

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors), (std::vector<std::string>{
                                   "velmoran-endecode: " + P("missing") + ": No such file or directory",
                                   "velmoran-endecode: " + P("dir") + ": Is a directory",
                                   "velmoran-endecode: " + P("secret") + ": Permission denied",
                                   "velmoran-endecode: " + P("locked") + ": Permission denied",
                               }));
  EXPECT_EQ(ReadBytes(folder / "locked"), TextBytes("old"));
}

TEST_F(EndecodePosix, RecursiveWalkNamesAnUnreadableFolderAndGoesOn) {
  fs::create_directories(folder / "tree" / "closed");
  WriteBytes(folder / "tree" / "a", TextBytes("abc"));
  WriteBytes(folder / "tree" / "closed" / "b", TextBytes("abc"));
  WriteBytes(folder / "tree" / "z", TextBytes("abc"));
  WriteBytes(folder / "outside", TextBytes("abc"));
  fs::create_symlink("../outside", folder / "tree" / "link");
  chmod((folder / "tree" / "closed").c_str(), 0);
  ChildSetup asNobody;
  asNobody.prepare = [] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
  };
  fs::permissions(folder.Path(), fs::perms::all);
  fs::permissions(folder / "tree", fs::perms::all);
  for (const char* name : {"tree/a", "tree/z", "outside"}) chmod((folder / name).c_str(), 0666);

  const ProgramRun run = RunEndecodeWith({"-r", "-i", P("tree")}, "", asNobody);

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors),
            std::vector<std::string>{"velmoran-endecode: " + P("tree/closed") + ": Permission denied"});
  EXPECT_EQ(ReadBytes(folder / "tree" / "a"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "tree" / "z"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "outside"), TextBytes("abc")) << "a link inside the tree was followed";
  chmod((folder / "tree" / "closed").c_str(), 0755);
  EXPECT_EQ(ReadBytes(folder / "tree" / "closed" / "b"), TextBytes("abc"));
}

// A tree of count files in folders of ten, each with content of its own.
std::vector<std::pair<fs::path, Bytes>> MakeTree(const fs::path& root, int count, std::size_t size) {
  std::vector<std::pair<fs::path, Bytes>> files;
  for (int i = 0; i < count; ++i) {
    const fs::path path = root / ("folder" + std::to_string(i / 10)) / ("file" + std::to_string(i));
    fs::create_directories(path.parent_path());
    files.emplace_back(path, RandomBytes(size, 100 + static_cast<unsigned>(i)));
    WriteBytes(path, files.back().second);
  }
  return files;
}

Bytes Mapped(Bytes bytes) {
  for (auto& byte : bytes) byte = EnDecodeByte(byte);
  return bytes;
}

TEST_F(EndecodePosix, RunOfManyFilesStaysWithinASmallOpenFileLimit) {
  // Files wait in batches with their temporary files open; the batches must fit the
  // process's limit on open files instead of failing once it is reached.
  const auto files = MakeTree(folder / "tree", 120, 3000);
  ChildSetup setup;
  setup.prepare = [] {
    const rlimit open{80, 80};
    setrlimit(RLIMIT_NOFILE, &open);
  };

  const ProgramRun run = RunEndecodeWith({"-v", "-i", "-r", P("tree")}, "", setup);

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Lines(run.output).size(), files.size());
  for (const auto& [path, original] : files) EXPECT_EQ(ReadBytes(path), Mapped(original)) << path;
}

TEST_F(EndecodePosix, KillInTheMiddleOfARunLeavesEachFileWhollyOldOrNew) {
  // Killed at different moments, by a signal the program does not handle: every file is
  // either its old or its new content, and no temporary file is left in any folder.
  for (const long microseconds : {2'000L, 20'000L, 60'000L, 150'000L}) {
    SCOPED_TRACE(microseconds);
    const auto files = MakeTree(folder / "tree", 300, 20'000);
    ChildSetup setup;
    setup.prepare = [microseconds] {
      const itimerval timer{{0, 0}, {0, microseconds}};
      setitimer(ITIMER_REAL, &timer, nullptr);  // kept across exec; SIGALRM ends the program
    };

    const ProgramRun run = RunEndecodeWith({"-i", "-r", P("tree")}, "", setup);

    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 128 + SIGALRM) << run.exitCode << run.errors;
    for (const auto& [path, original] : files) {
      const Bytes now = ReadBytes(path);
      EXPECT_TRUE(now == original || now == Mapped(original)) << path << " is neither old nor new";
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder / "tree")) {
      if (entry.is_regular_file()) {
        EXPECT_EQ(entry.path().filename().string().rfind("file", 0), 0u) << "left behind: " << entry.path();
      }
    }
    fs::remove_all(folder / "tree");
  }
}

TEST_F(EndecodePosix, SourceOf2GiBAndMoreIsConvertedWhole) {
  // A sparse file with marks before, at and after the 2 GiB line; the rest reads as zeros.
  const std::uint64_t size = (std::uint64_t{1} << 31) + 4;
  const fs::path big = folder / "big";
  WriteBytes(big, TextBytes("head"));
  fs::resize_file(big, size);
  {
    std::fstream file(big, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(size - 8));
    file.write("tailTAIL", 8);
  }
  ChildSetup keepTail;
  keepTail.keepOutputTail = 8;

  const ProgramRun run = RunEndecodeWith({Utf8(big), "-"}, "", keepTail);

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.outputSize, size);
  EXPECT_EQ(run.output, "gzroGZRO");
}

}  // namespace
