// velmoran-endecode behaviour that needs POSIX to bring about: file size limits, full
// and closed outputs, permissions, the system's exact reasons, sources of 2 GiB and more.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "EnDecode.h"
#include "RunProgramPosix.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

// A write beyond limit bytes fails with EFBIG instead of killing the program.
std::function<void()> FileSizeLimit(rlim_t limit) {
  // The soft and hard limits are both set to limit, so the program cannot raise the limit back.
  return [limit] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
  };
}

// Builds the bytes a successful conversion must produce: each byte passed through EnDecodeByte on
// a copy of the input.
Bytes Mapped(Bytes bytes) {
  for (auto& byte : bytes) byte = EnDecodeByte(byte);
  return bytes;
}

// Sets only outputPath, so every other field of the setup stays at its default.
ChildSetup Output(const std::string& path) {
  ChildSetup setup;
  setup.outputPath = path;
  return setup;
}

// Sets only closedOutput, for cases where standard output refuses the bytes written to it.
ChildSetup ClosedOutput() {
  ChildSetup setup;
  setup.closedOutput = true;
  return setup;
}

// Runs the program as nobody when the test runs as root, who may read and write anything.
void AsNobody() {
  // setgid must come before setuid, because once the uid is dropped the process may no longer
  // change its group. Either failure ends the child with 99.
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
}

// Waits until process pid holds a file open in folder (its temporary file); false if it
// never does.
bool WaitForFileOpenIn(pid_t pid, const fs::path& folder) {
  // The trailing slash keeps a folder whose name merely begins with folder's name from matching.
  const std::string prefix = folder.string() + "/";
  // Up to 2000 checks 5 ms apart, about ten seconds, before giving up.
  for (int tries = 0; tries < 2000; ++tries) {
    std::error_code error;
    // The error_code overload leaves an unreadable or vanished /proc listing empty instead of
    // throwing, so the loop simply tries again.
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      std::error_code unreadable;
      // A descriptor that closes between listing and reading yields an empty path, which never
      // matches the prefix.
      if (fs::read_symlink(entry.path(), unreadable).string().rfind(prefix, 0) == 0) return true;
    }
    usleep(5000);
  }
  return false;
}

class EndecodePosix : public testing::Test {
 protected:
  std::string P(const std::string& name) const { return Utf8(folder / name); }
  TempFolder folder;
};

TEST_F(EndecodePosix, ShortWriteLeavesTheOldFileIntact) {
  // 3 MiB of random bytes against a 1 MiB size limit, so every conversion runs past the limit
  // partway through.
  const Bytes source = RandomBytes(3 << 20, 41);
  const Bytes old = TextBytes("the old content");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    // kept is the file named in the error; it is the file the program was writing when the limit
    // struck.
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
    // out is rewritten each pass, so even the in-place case proves out was left alone.
    WriteBytes(folder / "out", old);
    ChildSetup setup;
    setup.prepare = FileSizeLimit(1 << 20);

    // The source bytes are also given as standard input, which only the "-" case reads.
    const ProgramRun run = RunEndecodeWith(c.arguments, std::string(source.begin(), source.end()), setup);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors),
              std::vector<std::string>{"velmoran-endecode: " + P(c.kept) + ": File too large"});
    EXPECT_EQ(ReadBytes(folder / "in"), source);
    EXPECT_EQ(ReadBytes(folder / "out"), old);
    // A temporary left behind by the failed write would show up here as a third name.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in", "out"})) << "a temporary file was left";
  }
}

TEST_F(EndecodePosix, AFileSizeLimitFailsTheLargeFileAloneAndKillsNothing) {
  // As "ulimit -f" leaves it: SIGXFSZ at its default, which ends a process that writes
  // beyond the limit unless the process ignores it.
  fs::create_directories(folder / "t" / "sub");
  const Bytes large = RandomBytes(3 << 20, 43);
  const Bytes small[] = {TextBytes("first\n"), TextBytes("second\n")};
  WriteBytes(folder / "t" / "big", large);
  WriteBytes(folder / "t" / "a", small[0]);
  WriteBytes(folder / "t" / "sub" / "z", small[1]);
  // The same tree is converted first in place, then into a separate folder.
  for (const bool intoFolder : {false, true}) {
    SCOPED_TRACE(intoFolder ? "-o" : "-i");
    fs::remove_all(folder / "out");
    fs::create_directories(folder / "out");
    ChildSetup setup;
    // Unlike FileSizeLimit, this step leaves SIGXFSZ at its default. The program must deal with
    // the signal itself to survive the over-limit write.
    setup.prepare = [] {
      const rlimit fileSize{1 << 20, 1 << 20};
      setrlimit(RLIMIT_FSIZE, &fileSize);
    };
    const std::vector<std::string> arguments = intoFolder
                                                   ? std::vector<std::string>{"-v", "-r", "-o", P("out"), P("t")}
                                                   : std::vector<std::string>{"-v", "-i", "-r", P("t")};

    const ProgramRun run = RunEndecodeWith(arguments, "", setup);

    EXPECT_EQ(run.exitCode, 1);
    // The error names the file being written: the copy under out, or the source itself when
    // converting in place.
    const std::string big = intoFolder ? P("out/t/big") : P("t/big");
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{"velmoran-endecode: " + big + ": File too large"});
    // Two verbose lines, one for each small file that converted despite the failure of big.
    EXPECT_EQ(Lines(run.output).size(), 2u) << run.output;
    EXPECT_EQ(ReadBytes(folder / "t" / "big"), large);
    EXPECT_FALSE(fs::exists(folder / "out" / "t" / "big"));
    const fs::path done = intoFolder ? folder / "out" / "t" : folder / "t";
    EXPECT_EQ(ReadBytes(done / "a"), Mapped(small[0]));
    EXPECT_EQ(ReadBytes(done / "sub" / "z"), Mapped(small[1]));
    // The in-place pass converted a and sub/z. Their originals are written back so the next pass
    // starts from the same tree.
    if (!intoFolder)
      for (int i = 0; i < 2; ++i) WriteBytes(i == 0 ? folder / "t" / "a" : folder / "t" / "sub" / "z", small[i]);
  }
}

TEST_F(EndecodePosix, StandardOutputThatCannotTakeTheBytesIsAFailure) {
  // Random input, 1 MiB, so a closed pipe or a full device fails during the writes and not only at
  // the end.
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
    // When the destination is "-", the error names standard output. In the verbose case the
    // failing write is the -v line sent to the closed pipe, so it also names standard output.
    // Otherwise it names the destination, such as /dev/full.
    const std::string where =
        c.arguments.back() == "-" || c.arguments[0] == "-v" ? "standard output" : c.arguments.back();
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{"velmoran-endecode: " + where + ": " + c.reason});
  }
}

TEST_F(EndecodePosix, ReasonsAreTheSystemsOwn) {
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "secret", TextBytes("abc"));
  WriteBytes(folder / "locked", TextBytes("old"));
  // Mode 0 leaves secret unreadable to nobody, while locked stays readable but 0444.
  chmod((folder / "secret").c_str(), 0);
  chmod((folder / "locked").c_str(), 0444);
  fs::create_directory(folder / "dir");
  // The folder stays writable by its owner alone, so the run as nobody cannot create files in it.
  fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  // Root may read and write anything, so the program runs as an ordinary user.
  ChildSetup asNobody;
  asNobody.prepare = AsNobody;

  const ProgramRun run =
      RunEndecodeWith({"-i", P("missing"), P("dir"), P("secret"), P("locked")}, "", asNobody);

  EXPECT_EQ(run.exitCode, 1);
  // One line per failing name, in argument order, each with the system's own text for its error.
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
  // Does the same as AsNobody, inline.
  asNobody.prepare = [] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
  };
  // The folder and tree are opened to every user so that nobody can create files beside a and z.
  fs::permissions(folder.Path(), fs::perms::all);
  fs::permissions(folder / "tree", fs::perms::all);
  // The two tree files and outside are made writable to all, so the walk can write a and z as
  // nobody.
  for (const char* name : {"tree/a", "tree/z", "outside"}) chmod((folder / name).c_str(), 0666);
  // Nobody's own files, so that it may keep their owner.
  for (const char* name : {"tree/a", "tree/z"}) chown((folder / name).c_str(), 65534, 65534);

  const ProgramRun run = RunEndecodeWith({"-r", "-i", P("tree")}, "", asNobody);

  EXPECT_EQ(run.exitCode, 1);
  // Only the unreadable folder is reported. The walk goes on past it and still converts z.
  EXPECT_EQ(Lines(run.errors),
            std::vector<std::string>{"velmoran-endecode: " + P("tree/closed") + ": Permission denied"});
  EXPECT_EQ(ReadBytes(folder / "tree" / "a"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "tree" / "z"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "outside"), TextBytes("abc")) << "a link inside the tree was followed";
  // Restoring the mode lets the test read b and lets the temporary folder be removed afterwards.
  chmod((folder / "tree" / "closed").c_str(), 0755);
  EXPECT_EQ(ReadBytes(folder / "tree" / "closed" / "b"), TextBytes("abc"));
}

// A tree of count files in folders of ten, each with content of its own.
std::vector<std::pair<fs::path, Bytes>> MakeTree(const fs::path& root, int count, std::size_t size) {
  std::vector<std::pair<fs::path, Bytes>> files;
  for (int i = 0; i < count; ++i) {
    // i / 10 puts ten files in each folder: file0 to file9 go in folder0, file10 to file19 in
    // folder1, and so on.
    const fs::path path = root / ("folder" + std::to_string(i / 10)) / ("file" + std::to_string(i));
    fs::create_directories(path.parent_path());
    // The seed 100 + i gives each file different random content.
    files.emplace_back(path, RandomBytes(size, 100 + static_cast<unsigned>(i)));
    WriteBytes(path, files.back().second);
  }
  return files;
}

TEST_F(EndecodePosix, RunOfManyFilesStaysWithinASmallOpenFileLimit) {
  // Files wait in batches with their temporary files open; the batches must fit the
  // process's limit on open files instead of failing once it is reached.
  const auto files = MakeTree(folder / "tree", 120, 3000);
  ChildSetup setup;
  setup.prepare = [] {
    // 80 descriptors for 120 files, so the temporaries of all files cannot be open at once.
    const rlimit open{80, 80};
    setrlimit(RLIMIT_NOFILE, &open);
  };

  const ProgramRun run = RunEndecodeWith({"-v", "-i", "-r", P("tree")}, "", setup);

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Lines(run.output).size(), files.size());
  for (const auto& [path, original] : files) EXPECT_EQ(ReadBytes(path), Mapped(original)) << path;
}

// After a run that may have been stopped: every file is either its old or its new
// content, and nothing but the files (no temporary file) is in any folder of tree.
void ExpectWhollyOldOrNewWithNothingLeft(const std::vector<std::pair<fs::path, Bytes>>& files,
                                         const fs::path& tree) {
  for (const auto& [path, original] : files) {
    const Bytes now = ReadBytes(path);
    // Converted content is Mapped(original); any other content means a file was left half written.
    EXPECT_TRUE(now == original || now == Mapped(original)) << path << " is neither old nor new";
  }
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (entry.is_regular_file()) {
      // Every real file is named file<N>, so any regular file whose name does not begin with
      // "file" is a leftover.
      EXPECT_EQ(entry.path().filename().string().rfind("file", 0), 0u) << "left behind: " << entry.path();
    }
  }
}

TEST_F(EndecodePosix, KillInTheMiddleOfARunLeavesEachFileWhollyOldOrNew) {
  // Killed at different moments, by a signal the program does not handle: every file is
  // either its old or its new content, and no temporary file is left in any folder.
  int killed = 0;
  // The delays spread the signal from the start of the run towards its end.
  for (const long microseconds : {2'000L, 20'000L, 60'000L, 150'000L}) {
    SCOPED_TRACE(microseconds);
    const auto files = MakeTree(folder / "tree", 300, 20'000);
    ChildSetup setup;
    setup.prepare = [microseconds] {
      // A one-shot timer: the interval is zero and the single expiry comes after the given number
      // of microseconds.
      const itimerval timer{{0, 0}, {0, microseconds}};
      setitimer(ITIMER_REAL, &timer, nullptr);  // kept across exec; SIGALRM ends the program
    };

    const ProgramRun run = RunEndecodeWith({"-i", "-r", P("tree")}, "", setup);

    // A run either finishes or is ended by SIGALRM, which is reported as 128 plus the signal
    // number.
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 128 + SIGALRM) << run.exitCode << run.errors;
    if (run.exitCode == 128 + SIGALRM) ++killed;
    ExpectWhollyOldOrNewWithNothingLeft(files, folder / "tree");
    // Each delay gets a fresh tree from MakeTree.
    fs::remove_all(folder / "tree");
  }
  // At least one delay must land before the run finishes, or no interrupted state was ever
  // checked.
  EXPECT_GT(killed, 0) << "no run was killed: the test proved nothing";
}

TEST_F(EndecodePosix, InterruptInTheMiddleOfARunOfManyBatchesLeavesEachFileWhollyOldOrNew) {
  // A small open-file limit makes batches of a few files, so the interrupt finds one
  // being flushed on the helper thread while the next is renamed or written; the
  // program's handler must never find a temporary name it does not know of.
  int interrupted = 0;
  for (const long microseconds : {5'000L, 30'000L, 80'000L, 200'000L}) {
    SCOPED_TRACE(microseconds);
    const auto files = MakeTree(folder / "tree", 300, 20'000);
    ChildSetup setup;
    setup.prepare = [] {
      // 120 descriptors for 300 files forces many small batches.
      const rlimit open{120, 120};
      setrlimit(RLIMIT_NOFILE, &open);
    };
    // whileRunning gets the child's pid and runs in the test process while the program runs.
    setup.whileRunning = [microseconds](pid_t pid) {
      usleep(static_cast<useconds_t>(microseconds));
      kill(pid, SIGINT);
    };

    const ProgramRun run = RunEndecodeWith({"-i", "-r", P("tree")}, "", setup);

    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 128 + SIGINT) << run.exitCode << run.errors;
    if (run.exitCode == 128 + SIGINT) ++interrupted;
    ExpectWhollyOldOrNewWithNothingLeft(files, folder / "tree");
    fs::remove_all(folder / "tree");
  }
  EXPECT_GT(interrupted, 0) << "no run was interrupted: the test proved nothing";
}

// The files of the temporary pattern in tree.
std::vector<fs::path> Temporaries(const fs::path& tree) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(tree))
    if (entry.path().filename().string().find(".velmoran-") != std::string::npos) found.push_back(entry.path());
  return found;
}

TEST_F(EndecodePosix, LeftoversOfKilledRunsAreGoneAfterTheNextRun) {
  // SIGKILL cannot be held off: a kill between a temporary file's name and its rename
  // leaves the name. A run soon after keeps it (it could be another run's, whose lock does
  // not reach); a run once it has gone unwritten for long removes it.
  const auto files = MakeTree(folder / "tree", 200, 20'000);
  int killed = 0;
  for (const long microseconds : {3'000L, 10'000L, 25'000L, 40'000L, 70'000L, 120'000L}) {
    SCOPED_TRACE(microseconds);
    ChildSetup setup;
    setup.whileRunning = [microseconds](pid_t pid) {
      usleep(static_cast<useconds_t>(microseconds));
      kill(pid, SIGKILL);
    };
    // The killed run's exit code serves only to count kills.
    if (RunEndecodeWith({"-i", "-r", P("tree")}, "", setup).exitCode == 128 + SIGKILL) ++killed;
    // Leftovers are gathered right after the kill, before any other run can see them.
    const auto left = Temporaries(folder / "tree");

    const ProgramRun soon = RunEndecode({"-i", "-r", P("tree")});

    EXPECT_EQ(soon.exitCode, 0) << soon.errors;
    for (const auto& path : left) {
      EXPECT_TRUE(fs::exists(path)) << path << " removed while it was recent";
      // As found by a run an hour later.
      fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }

    // This run finds the same leftovers an hour old and must remove them; the check below fails on
    // any name that remains.
    const ProgramRun again = RunEndecode({"-i", "-r", P("tree")});

    EXPECT_EQ(again.exitCode, 0) << again.errors;
    ExpectWhollyOldOrNewWithNothingLeft(files, folder / "tree");
  }
  EXPECT_GT(killed, 0) << "no run was killed: the test proved nothing";
}

TEST_F(EndecodePosix, SourceOf2GiBAndMoreIsConvertedWhole) {
  // A sparse file with marks before, at and after the 2 GiB line; the rest reads as zeros.
  const std::uint64_t size = (std::uint64_t{1} << 31) + 4;
  const fs::path big = folder / "big";
  WriteBytes(big, TextBytes("head"));
  // resize_file extends the file with a hole, which reads back as zeros.
  fs::resize_file(big, size);
  {
    std::fstream file(big, std::ios::in | std::ios::out | std::ios::binary);
    // The mark starts at size - 8 = 2^31 - 4, so "tail" lies just before the 2 GiB line and "TAIL"
    // just after it.
    file.seekp(static_cast<std::streamoff>(size - 8));
    file.write("tailTAIL", 8);
  }
  ChildSetup keepTail;
  // Only the last 8 bytes of output are kept, so no 2 GiB buffer is needed; outputSize still
  // counts every byte.
  keepTail.keepOutputTail = 8;

  const ProgramRun run = RunEndecodeWith({Utf8(big), "-"}, "", keepTail);

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.outputSize, size);
  // The converted form of "tailTAIL": the bytes past 2^31 were converted and were neither zeros
  // nor cut off.
  EXPECT_EQ(run.output, "gzroGZRO");
}

TEST_F(EndecodePosix, ClosedStandardStreamsAreNeverTakenByFiles) {
  const Bytes old = TextBytes("old content");
  struct Case {
    const char* what;
    // These descriptors are closed in the child before the program starts.
    std::vector<int> closed;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> errors;
    Bytes out;
  };
  const Case cases[] = {
      {"- DEST <&-", {0}, {"-", P("out")}, 1, {"velmoran-endecode: -: standard input is closed"}, old},
      {"SOURCE - >&-", {1}, {P("in"), "-"}, 1, {"velmoran-endecode: -: standard output is closed"}, old},
      {"SOURCE DEST <&- >&-", {0, 1}, {P("in"), P("out")}, 0, {}, TextBytes("zyx")},
      {"-i with everything closed", {0, 1, 2}, {"-i", P("out")}, 0, {}, TextBytes("low xlmgvmg")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder / "in", TextBytes("abc"));
    WriteBytes(folder / "out", old);
    ChildSetup setup;
    // Copied out of the case so the lambda owns its own list.
    const std::vector<int> closed = c.closed;
    setup.prepare = [closed] {
      for (const int fd : closed) close(fd);
    };

    const ProgramRun run = RunEndecodeWith(c.arguments, "", setup);

    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(Lines(run.errors), c.errors);
    // A closed stream named "-" is refused. Files named outright still convert, and nothing lands
    // on a closed standard descriptor.
    EXPECT_EQ(ReadBytes(folder / "out"), c.out);
    EXPECT_EQ(ReadBytes(folder / "in"), TextBytes("abc"));
    // Only in and out remain, so nothing stray was created by a file that took a freed descriptor.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in", "out"}));
  }
}

TEST_F(EndecodePosix, DestinationThatLeadsToAPipeIsWrittenThroughItsName) {
  WriteBytes(folder / "in", TextBytes("Velmoran"));
  // Three names that each lead to descriptor 1, the harness's output pipe.
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    const ProgramRun run = RunEndecode({P("in"), name});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The converted form of "Velmoran", read back from the pipe.
    EXPECT_EQ(run.output, "Evonlizm");
  }
}

TEST_F(EndecodePosix, AStreamPassesOnWhatArrivesWhileItsInputStaysOpen) {
  // A log followed as it grows (tail -f log | velmoran-endecode - -): each line reaches
  // the reader as it comes, not once the input ends.
  ASSERT_EQ(mkfifo(P("out").c_str(), 0600), 0);
  // Opening the read end first and non-blocking returns at once. The child's later open of the
  // FIFO for writing then finds a reader waiting.
  const int reader = open(P("out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string seen;
  ChildSetup setup = Output(P("out"));
  // Reads while the program runs, waiting up to 10 s each time, until six bytes (one converted
  // line) have arrived.
  setup.whileRunning = [&](pid_t) {
    pollfd ready{reader, POLLIN, 0};
    while (seen.size() < 6 && poll(&ready, 1, 10'000) == 1) {
      char buffer[64];
      const ssize_t got = read(reader, buffer, sizeof buffer);
      // A zero read means the writer closed the FIFO; a negative read is an error. Either ends the
      // wait.
      if (got <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(got));
    }
  };

  const ProgramRun run = RunEndecodeWith({"-", "-"}, "Hello\n", setup);
  close(reader);

  EXPECT_EQ(seen, "Svool\n") << "nothing came while the input was open";
  EXPECT_EQ(run.exitCode, 0) << run.errors;
}

TEST_F(EndecodePosix, StandardOutputOnTheSourceItselfIsRefused) {
  // It would grow without end; the size limit stops a program that lets it.
  for (const std::string& source : {std::string("-"), P("f")}) {
    SCOPED_TRACE(source);
    WriteBytes(folder / "f", TextBytes("abc"));
    ChildSetup setup;
    // Standard input and standard output are both the file f, with output opened for appending.
    setup.inputPath = P("f");
    setup.outputPath = P("f");
    setup.appendOutput = true;
    // Writing anyway would feed f its own output; the 1 MiB limit stops such growth.
    setup.prepare = FileSizeLimit(1 << 20);

    const ProgramRun run = RunEndecodeWith({source, "-"}, "", setup);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{"velmoran-endecode: -: input file is output file"});
    // f must keep its content, so the refusal came before any byte was written.
    EXPECT_EQ(ReadBytes(folder / "f"), TextBytes("abc"));
  }
}

TEST_F(EndecodePosix, SignalsAndKillsLeaveNoTemporaryFile) {
  const Bytes old = TextBytes("old content");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    TempFolder here;
    WriteBytes(here / "out", old);
    bool working = false;
    ChildSetup setup;
    setup.prepare = [] {
      // A signal ignored by the parent stays ignored across exec. Resetting the three catchable
      // signals gives the program their defaults to replace with its own handling.
      for (const int caught : {SIGINT, SIGTERM, SIGHUP}) std::signal(caught, SIG_DFL);
    };
    setup.whileRunning = [&](pid_t pid) {
      // The signal is sent only once the temporary file is open in here, so it lands in the middle
      // of the conversion.
      working = WaitForFileOpenIn(pid, here.Path());
      kill(pid, signal);
    };

    const ProgramRun run = RunEndecodeWith({"-", Utf8(here / "out")}, "some of the input", setup);

    EXPECT_TRUE(working) << "the program never opened its temporary file";
    EXPECT_EQ(run.exitCode, 128 + signal) << run.errors;
    // Only the destination remains; no temporary file outlives the signal.
    EXPECT_EQ(here.Names(), std::vector<std::string>{"out"});
    EXPECT_EQ(ReadBytes(here / "out"), old);
  }
}

TEST_F(EndecodePosix, NamesUpToTheLongestAFileSystemTakes) {
  const std::string korean = "\xED\x95\x9C";  // 한, three bytes
  std::vector<std::string> names;
  // Names of 248, 251 and 255 bytes; 255 is NAME_MAX on Linux.
  for (const std::size_t length : {248u, 251u, 255u}) names.push_back(std::string(length, 'n'));
  std::string koreanName;
  while (koreanName.size() + korean.size() <= 255) koreanName += korean;
  names.push_back(koreanName);
  for (const auto& name : names) {
    SCOPED_TRACE(name.size());
    TempFolder here;
    WriteBytes(here / name, TextBytes("abc"));
    const ProgramRun run = RunEndecode({"-i", Utf8(here / name)});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(here / name), TextBytes("zyx"));
    // The folder holds only the converted file; no temporary is left beside it.
    EXPECT_EQ(here.Names(), std::vector<std::string>{name});
  }
}

TEST_F(EndecodePosix, NamesWithControlCharactersAreQuotedOnOneLine) {
  const std::string dir = Utf8(folder.Path());
  struct Case {
    std::string name, shown;
  };
  // Expected shell-style quoting: ordinary parts sit in single quotes, each control character
  // appears as $'\n' or an octal escape, and a quote becomes '\''.
  const Case cases[] = {
      {"a\nb", "'" + dir + "/a'$'\\n''b'"},
      {"tab\there\r", "'" + dir + "/tab'$'\\t''here'$'\\r'"},
      {"it's\x01", "'" + dir + "/it'\\''s'$'\\001'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The missing run comes before the file exists, to get the error line with the quoted name.
    const ProgramRun missing = RunEndecode({"-i", P(c.name)});
    WriteBytes(folder / c.name, TextBytes("abc"));
    const ProgramRun verbose = RunEndecode({"-v", "-i", P(c.name)});

    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(Lines(missing.errors),
              std::vector<std::string>{"velmoran-endecode: " + c.shown + ": No such file or directory"});
    EXPECT_EQ(verbose.exitCode, 0);
    // One verbose line showing the source and the in-place destination, both quoted the same way.
    EXPECT_EQ(Lines(verbose.output), std::vector<std::string>{c.shown + " -> " + c.shown});
  }
}

TEST_F(EndecodePosix, LinksPlantedInASharedStickyFolderAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant a link owned by another user";
  fs::create_directory(folder / "shared");
  chmod((folder / "shared").c_str(), 01777);
  // Both links lead to ../victim. planted is given to another owner; own stays the caller's.
  fs::create_symlink("../victim", folder / "shared" / "planted");
  ASSERT_EQ(lchown((folder / "shared" / "planted").c_str(), 65534, 65534), 0);
  fs::create_symlink("../victim", folder / "shared" / "own");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    bool followed;
  };
  // Every use of the planted link must be refused; only the caller's own link is followed.
  const Case cases[] = {
      {"in place", {"-i", P("shared/planted")}, false},
      {"as the destination", {P("in"), P("shared/planted")}, false},
      {"as the source", {P("shared/planted"), P("out")}, false},
      {"into a folder", {"-o", P("outdir"), P("shared/planted")}, false},
      {"the caller's own link", {"-i", P("shared/own")}, true},
  };
  fs::create_directory(folder / "outdir");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder / "victim", TextBytes("abc"));
    WriteBytes(folder / "in", TextBytes("def"));

    const ProgramRun run = RunEndecode(c.arguments);

    if (c.followed) {
      EXPECT_EQ(run.exitCode, 0) << run.errors;
      EXPECT_EQ(ReadBytes(folder / "victim"), TextBytes("zyx"));
      continue;
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors),
              std::vector<std::string>{"velmoran-endecode: " + P("shared/planted") + ": Permission denied"});
    EXPECT_EQ(ReadBytes(folder / "victim"), TextBytes("abc"));
    // The source case must not have created out.
    EXPECT_FALSE(fs::exists(folder / "out"));
    // The into-a-folder case must leave outdir empty.
    EXPECT_TRUE(fs::is_empty(folder / "outdir"));
  }
}

TEST_F(EndecodePosix, RecursiveWalkNeverFollowsALinkSwappedIn) {
  // Another user watches the tree, and the moment the converter opens a file there, swaps
  // it for a link to a file of the caller's (one each, so that a second hit cannot undo a
  // first). Nothing outside the tree may change.
  constexpr int kFiles = 10;
  fs::create_directories(folder / "tree");
  fs::create_directories(folder / "stage");
  fs::create_directories(folder / "outside");
  const auto name = [](int i) { return std::to_string(i); };
  for (int i = 0; i < kFiles; ++i) WriteBytes(folder / "outside" / name(i), TextBytes("abc"));
  const auto untouched = [&] {
    for (int i = 0; i < kFiles; ++i)
      if (ReadBytes(folder / "outside" / name(i)) != TextBytes("abc")) return false;
    return true;
  };
  // inotify reports each open of a file directly inside tree.
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, P("tree").c_str(), IN_OPEN), 0);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // Aligned so that casting the buffer to inotify_event is valid.
    alignas(inotify_event) char events[4096];
    while (!stop) {
      pollfd ready{watch, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      const ssize_t got = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        // Each event is a header followed by len bytes of name, so the next event starts that far
        // on.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // Events for folders, or events without a name, are skipped.
        if (event->len == 0 || (event->mask & IN_ISDIR)) continue;
        const std::string opened = event->name;
        // On each open, the staged link of the same name replaces the file in tree. Stage then no
        // longer holds that link, so each name is swapped at most once per pass.
        rename(P("stage/" + opened).c_str(), P("tree/" + opened).c_str());
      }
    }
  });
  int runs = 0;
  // Up to 30 runs, stopping as soon as any outside file has changed.
  for (; runs < 30 && untouched(); ++runs) {
    for (int i = 0; i < kFiles; ++i) {
      const fs::path link = folder / "stage" / name(i);
      // The link is made again only when the previous pass moved it into tree.
      if (!fs::is_symlink(link)) fs::create_symlink(folder / "outside" / name(i), link);
      WriteBytes(folder / "stage" / "regular", TextBytes("abc"));
      // A fresh regular file goes into tree under each name, replacing any link swapped in during
      // the last pass.
      fs::rename(folder / "stage" / "regular", folder / "tree" / name(i));
    }
    // The result is ignored; only the outside files matter.
    RunEndecode({"-r", "-i", P("tree")});
  }
  // The thread is stopped and joined before watch is closed, so it never reads a closed
  // descriptor.
  stop = true;
  swapper.join();
  close(watch);
  EXPECT_TRUE(untouched()) << "a file outside the tree was reached through a link, run " << runs;
}

}  // namespace
