// Each system call of the file layer failing, in each workload of the converter, the way
// disks and kernels fail them: a test build (velmoran-endecode-faults, SystemCallFaults.cpp)
// tells the distinct places in the program that make each call (call sites), then each
// site fails once with each error that call really returns and the converter tells apart,
// and each kind of call fails persistently from the first call of each of its sites on (a
// disk that went away). Whatever fails, no file is torn, exit status 0 means every file
// was converted, a file named in an error line is as it was (or said to be in place), each
// -v line is true, no temporary file stays, what the files had is kept, the run neither
// crashes nor hangs, and a run without failures then completes the tree. Each workload is
// a test of its own; a failure names the command that shows it again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "EnDecode.h"
#include "RunProgramPosix.h"
#include "TemporaryName.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

constexpr const char* kPrefix = "velmoran-endecode: ";
constexpr const char* kInPlaceButNotFlushed = "in place, but flushing it failed";

Bytes Mapped(Bytes bytes) {
  for (auto& byte : bytes) byte = EnDecodeByte(byte);
  return bytes;
}

// A mode of the converter: its arguments for the tree under root, and where its results go.
struct Mode {
  const char* name;
  std::vector<std::string> (*arguments)(const std::string& root);
  bool inPlace;  // the files in t/ are replaced; else outputs go to out/
  bool single;   // only t/a takes part
  bool stream;   // standard input to standard output
  bool verbose;
  // What every file system says it is (SystemCallFaults.cpp): a network share, where a
  // file changed a moment ago is read again before its rename; or xfs, whose one ordered
  // log makes the flush of a file converted by itself a single one, after its rename.
  const char* fileSystem = "share";
};

const Mode kModes[] = {
    {"in-place",
     [](const std::string& r) {
       return std::vector<std::string>{"-i", r + "/t/a", r + "/t/sub/b"};
     },
     true, false, false, false},
    {"source-destination",
     [](const std::string& r) {
       return std::vector<std::string>{r + "/t/a", r + "/out/a"};
     },
     false, true, false, false},
    {"in-place-recursive",
     [](const std::string& r) {
       return std::vector<std::string>{"-i", "-r", r + "/t"};
     },
     true, false, false, false},
    {"recursive-into-folder",
     [](const std::string& r) {
       return std::vector<std::string>{"-r", "-o", r + "/out", r + "/t"};
     },
     false, false, false, false},
    {"to-encoded",
     [](const std::string& r) {
       return std::vector<std::string>{"--to", "encoded", "-i", "-r", r + "/t"};
     },
     true, false, false, false},
    {"streams",
     [](const std::string&) {
       return std::vector<std::string>{"-", "-"};
     },
     false, true, true, false},
    {"verbose",
     [](const std::string& r) {
       return std::vector<std::string>{"-v", "-i", "-r", r + "/t"};
     },
     true, false, false, true},
};

// One file converted onto itself: every check before its rename is made for it.
const Mode kOneFileInPlace{"in-place-one-file",
                           [](const std::string& r) {
                             return std::vector<std::string>{"-i", r + "/t/a"};
                           },
                           true,
                           true,
                           false,
                           false};

// One file by itself on a file system with one ordered log: its only flush is its
// folder's, after the rename.
const Mode kSingleFlushModes[] = {
    {"in-place-one-file-ordered-log",
     [](const std::string& r) {
       return std::vector<std::string>{"-v", "-i", r + "/t/a"};
     },
     true, true, false, true, "xfs"},
    {"source-destination-ordered-log",
     [](const std::string& r) {
       return std::vector<std::string>{r + "/t/a", r + "/out/a"};
     },
     false, true, false, false, "xfs"},
};

// Plain text, long enough for --to to tell its state.
const Bytes kOld[] = {
    TextBytes("Once upon a time there was a small village by the river, and the people there liked to tell "
              "stories.\n"),
    TextBytes("The second file holds another line of plain English words, written for the test of the "
              "converter.\n")};

class Tree {
 public:
  Tree() {
    fs::create_directories(folder / "t" / "sub");
    fs::create_directories(folder / "out");
    for (int i = 0; i < 2; ++i) {
      WriteBytes(Source(i), kOld[i]);
      chmod(Source(i).c_str(), 0640);
      attributes = attributes && setxattr(Source(i).c_str(), "user.note", "kept", 4, 0) == 0;
    }
    // Under -o the outputs' folders exist, so that a failure to make one is not the
    // fault's doing alone.
    fs::create_directories(folder / "out" / "t" / "sub");
  }
  std::string Root() const { return Utf8(folder.Path()); }
  fs::path Source(int i) const { return i == 0 ? folder / "t/a" : folder / "t/sub/b"; }
  fs::path Output(int i, bool single) const {
    // -r -o DIR t writes under DIR/t.
    return single ? folder / "out/a" : i == 0 ? folder / "out/t/a" : folder / "out/t/sub/b";
  }
  // Temporary files anywhere in the tree.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
      if (IsTemporaryName(Utf8(entry.path().filename()))) found.push_back(Utf8(entry.path()));
    return found;
  }
  TempFolder folder;
  bool attributes = true;
};

// The environment that shows mode's file systems as it says.
std::pair<const char*, const char*> FileSystemSetting(const Mode& mode) {
  if (std::string(mode.fileSystem) == "xfs") return {"VELMORAN_FAULT_FS", "xfs"};
  return {"VELMORAN_FAULT_SHARE", "1"};
}

ProgramRun RunFaulty(const Mode& mode, const Tree& tree, const std::string& fault, const std::string& counts,
                     const std::string& sites = "") {
  ChildSetup setup;
  setup.program = VELMORAN_ENDECODE_FAULTS;
  // The child inherits the environment. The tree was written a moment ago: on a share
  // each run reads its files again before their renames, whatever the machine's load.
  const auto [setting, value] = FileSystemSetting(mode);
  setenv(setting, value, 1);
  if (!fault.empty()) setenv("VELMORAN_FAULT", fault.c_str(), 1);
  if (!counts.empty()) setenv("VELMORAN_FAULT_COUNTS", counts.c_str(), 1);
  if (!sites.empty()) setenv("VELMORAN_FAULT_SITES", sites.c_str(), 1);
  const std::string input = mode.stream ? std::string(kOld[0].begin(), kOld[0].end()) : std::string();
  ProgramRun run = RunEndecodeWith(mode.arguments(tree.Root()), input, setup);
  for (const char* name : {"VELMORAN_FAULT", "VELMORAN_FAULT_COUNTS", "VELMORAN_FAULT_SITES", setting})
    unsetenv(name);
  return run;
}

std::map<std::string, long> CountCalls(const Mode& mode) {
  Tree tree;
  const std::string path = Utf8(tree.folder / "counts");
  const ProgramRun run = RunFaulty(mode, tree, "", path);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  std::map<std::string, long> counts;
  std::ifstream in(path);
  std::string call;
  long count;
  while (in >> call >> count) counts[call] = count;
  fs::remove(path);
  return counts;
}

// The paths that the run's error lines name.
std::vector<std::string> NamedInErrors(const ProgramRun& run,
                                       std::vector<std::string>& inPlaceButNotFlushed) {
  std::vector<std::string> named;
  for (const auto& line : Lines(run.errors)) {
    if (line.rfind(kPrefix, 0) != 0) continue;
    const std::string rest = line.substr(std::string(kPrefix).size());
    const std::string path = rest.substr(0, rest.find(": "));
    named.push_back(path);
    if (rest.find(kInPlaceButNotFlushed) != std::string::npos) inPlaceButNotFlushed.push_back(path);
  }
  return named;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The file each index stands for, where this mode writes it.
fs::path Result(const Mode& mode, const Tree& tree, int i) {
  return mode.inPlace ? tree.Source(i) : tree.Output(i, mode.single);
}

// attributeMayGo: the fault says an attribute is gone (removed meanwhile, as far as the
// converter can know), so a replacement without it is right.
void CheckFiles(const Mode& mode, const Tree& tree, const ProgramRun& run, bool attributeMayGo = false) {
  std::vector<std::string> notFlushed;
  const auto named = NamedInErrors(run, notFlushed);
  const int count = mode.single ? 1 : 2;
  bool allConverted = true;
  for (int i = 0; i < count; ++i) {
    const fs::path result = Result(mode, tree, i);
    SCOPED_TRACE(Utf8(result));
    const bool exists = fs::exists(result);
    const Bytes now = exists ? ReadBytes(result) : Bytes();
    const bool converted = exists && now == Mapped(kOld[i]);
    const bool old = mode.inPlace ? now == kOld[i] : !exists;
    EXPECT_TRUE(converted || old) << "torn";
    allConverted = allConverted && converted;
    const bool isNamed = Contains(named, Utf8(result)) || Contains(named, Utf8(tree.Source(i)));
    const bool saidInPlace = Contains(notFlushed, Utf8(result));
    if (isNamed && !saidInPlace) {
      EXPECT_TRUE(old) << "named in an error line, yet changed";
    }
    if (!mode.inPlace) {
      EXPECT_EQ(ReadBytes(tree.Source(i)), kOld[i]) << "a source changed";
    }
    if (exists && mode.inPlace) {
      struct stat info {};
      stat(result.c_str(), &info);
      EXPECT_EQ(info.st_mode & 07777, 0640u) << "mode not kept";
      char value[8] = {};
      if (tree.attributes && !attributeMayGo) {
        EXPECT_EQ(getxattr(result.c_str(), "user.note", value, sizeof value), 4) << "attribute not kept";
      }
    }
  }
  if (run.exitCode == 0) {
    EXPECT_TRUE(allConverted) << "exit status 0, yet not every file converted";
  }
  if (mode.verbose)
    for (const auto& line : Lines(run.output)) {
      const std::string path = line.substr(0, line.find(" -> "));
      const int i = path == Utf8(tree.Source(0)) ? 0 : 1;
      EXPECT_EQ(ReadBytes(tree.Source(i)), Mapped(kOld[i])) << "-v named a file not converted: " << line;
    }
}

// A run without failures completes the tree: the files still old are converted.
void CheckRerun(const Mode& mode, const Tree& tree) {
  std::vector<std::string> arguments = mode.arguments(tree.Root());
  // In place, the files converted already are left as they are; the walk also takes away
  // what a failed removal left, once it has gone unwritten for long (as an hour later).
  if (mode.inPlace) arguments = {"--to", "encoded", "-i", "-r", Utf8(tree.folder / "t")};
  for (const auto& path : tree.Temporaries())
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const ProgramRun run = RunEndecode(arguments);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  for (int i = 0; i < (mode.single ? 1 : 2); ++i)
    EXPECT_EQ(ReadBytes(Result(mode, tree, i)), Mapped(kOld[i])) << "not completed by a rerun";
  EXPECT_EQ(tree.Temporaries(), std::vector<std::string>{}) << "left behind after a rerun";
}

// A place in the program that makes a call: the call, the site's address (as the test
// build names it), and the number of that call that was the site's first.
struct CallSite {
  std::string call;
  std::string site;
  long first;
};

std::vector<CallSite> CountSites(const Mode& mode) {
  Tree tree;
  const std::string path = Utf8(tree.folder / "sites");
  const ProgramRun run = RunFaulty(mode, tree, "", "", path);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  std::vector<CallSite> sites;
  std::ifstream in(path);
  CallSite site;
  long count;
  while (in >> site.call >> site.site >> site.first >> count) sites.push_back(site);
  fs::remove(path);
  return sites;
}

// The errors each call really returns and the converter tells apart (a missing name, no
// such feature, a refusal, an interruption, a full disk or quota, a file too large, a
// failing disk, no such call); the first is the one it keeps returning once a disk has
// gone away.
const std::map<std::string, std::vector<std::string>> kErrorsOf = {
    {"openat", {"EIO", "ENOENT", "EACCES", "EPERM", "EOPNOTSUPP", "EINVAL", "EINTR", "ENOSPC", "EDQUOT"}},
    {"openat2", {"EIO", "ENOSYS", "EPERM", "EAGAIN", "ENOENT", "EACCES"}},
    {"close", {"EIO", "EINTR", "ENOSPC", "EDQUOT"}},
    {"fstat", {"EIO", "EOPNOTSUPP"}},
    {"fstatat", {"EIO", "ENOENT", "EACCES"}},
    {"faccessat", {"EIO", "EACCES", "EPERM", "EROFS", "ENOENT"}},
    {"readlinkat", {"EIO", "EACCES", "ENOENT", "EINVAL"}},
    {"fstatfs", {"EIO", "ENOSYS"}},
    {"read", {"EIO", "EINTR", "EINVAL"}},
    {"write", {"ENOSPC", "EIO", "EDQUOT", "EFBIG", "EINTR"}},
    {"fallocate", {"EIO", "EOPNOTSUPP", "ENOSPC", "EDQUOT", "EFBIG", "EINTR"}},
    {"syncFileRange", {"EIO", "ENOSPC", "EINVAL", "ENOSYS"}},
    {"pipeSize", {"EIO", "EBADF", "EINVAL"}},
    {"fgetxattr", {"EIO", "ENOTSUP", "ENODATA", "ERANGE", "EACCES", "EPERM"}},
    {"fsetxattr", {"EIO", "ENOTSUP", "EPERM", "EACCES", "ENOSPC", "EDQUOT", "EINVAL"}},
    {"flistxattr", {"EIO", "ENOTSUP", "ERANGE"}},
    {"fremovexattr", {"EIO", "ENOTSUP", "ENODATA", "EPERM"}},
    {"fchown", {"EIO", "EPERM", "EINVAL"}},
    {"fchmod", {"EIO", "EPERM"}},
    {"getFlags", {"EIO", "ENOTTY", "ENOTSUP", "EINVAL", "ENOSYS", "EACCES"}},
    {"lock", {"EIO", "EAGAIN", "EACCES", "EINVAL", "EINTR"}},
    {"dup", {"EMFILE", "EIO"}},
    {"descriptorFlags", {"EIO", "EBADF"}},
    {"fdopendir", {"EIO", "EACCES", "ENOTDIR", "EMFILE"}},
    {"readdir", {"EIO", "ENOENT", "EINVAL"}},
    {"closedir", {"EIO", "EINTR"}},
    {"mkdirat", {"EIO", "EEXIST", "EACCES", "EPERM", "ENOSPC", "EDQUOT", "ENOENT"}},
    {"linkat", {"EIO", "ENOENT", "EEXIST", "EPERM", "EACCES", "ENOSPC", "EDQUOT"}},
    {"renameat", {"EIO", "EACCES", "EPERM", "ENOSPC", "EDQUOT", "ENOENT", "EXDEV", "EBUSY"}},
    {"unlinkat", {"EIO", "ENOENT", "EACCES", "EPERM", "EBUSY"}},
    {"fsync", {"EIO", "ENOSPC", "EDQUOT", "EINVAL", "EINTR"}},
    {"syncfs", {"EIO", "ENOSPC", "EDQUOT", "ENOSYS"}},
    {"kernelRelease", {"ENOSYS"}},
};

// The command that shows a failing run again, for the message.
std::string Reproducer(const Mode& mode, const Tree& tree, const std::string& fault) {
  const auto [setting, value] = FileSystemSetting(mode);
  std::string command = std::string("VELMORAN_FAULT='") + fault + "' " + setting + "=" + value + " " +
                        VELMORAN_ENDECODE_FAULTS;
  for (const auto& argument : mode.arguments(tree.Root())) command += " '" + argument + "'";
  if (mode.stream) command += " < t/a";
  return command + "   (with " + tree.Root() + "/t/a and t/sub/b as the sweep writes them)";
}

// Whether fault is a call about attributes answering that there are none (ENODATA) or
// that the file system has none (ENOTSUP): a replacement without them is then right.
bool SaysAttributesAreGone(const std::string& fault) {
  if (fault.find("xattr") == std::string::npos) return false;
  for (const char* none : {",ENODATA", ",ENOTSUP", ",EOPNOTSUPP"})
    if (fault.find(none) != std::string::npos) return true;
  return false;
}

// One run with fault, and every invariant checked after it.
void RunAndCheck(const Mode& mode, const std::string& fault, const std::string& call) {
  Tree tree;
  SCOPED_TRACE(Reproducer(mode, tree, fault));
  const ProgramRun run = RunFaulty(mode, tree, fault, "");
  EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << "crashed or ended oddly: " << run.exitCode << "\n"
                                                      << run.errors;
  if (run.exitCode != 0) {
    EXPECT_FALSE(run.errors.empty()) << "failed without a word";
  }
  if (mode.stream) {
    if (run.exitCode == 0) {
      EXPECT_EQ(TextBytes(run.output), Mapped(kOld[0]));
    }
    return;
  }
  CheckFiles(mode, tree, run, SaysAttributesAreGone(fault));
  // Only a removal that failed may leave a temporary name, for the next walk.
  if (call != "unlinkat") {
    EXPECT_EQ(tree.Temporaries(), std::vector<std::string>{}) << "left behind";
  }
  // A run that converted everything leaves a rerun nothing to complete.
  if (run.exitCode != 0 || !tree.Temporaries().empty()) CheckRerun(mode, tree);
}

// Every site of mode failing once with each of its errors, then each kind of call failing
// from each of its sites on.
void Sweep(const Mode& mode) {
  const auto sites = CountSites(mode);
  ASSERT_FALSE(sites.empty());
  std::size_t runs = 0;
  for (const auto& site : sites) {
    const auto errors = kErrorsOf.find(site.call);
    ASSERT_NE(errors, kErrorsOf.end()) << "no errors listed for " << site.call;
    for (const auto& error : errors->second) {
      RunAndCheck(mode, site.call + "@" + site.site + "," + error, site.call);
      ++runs;
      if (testing::Test::HasFailure()) return;  // one case told in full is enough to go on
    }
    RunAndCheck(mode, site.call + "@" + site.site + "+," + errors->second.front(), site.call);
    ++runs;
    if (testing::Test::HasFailure()) return;
  }
  std::set<std::string> calls;
  for (const auto& site : sites) calls.insert(site.call);
  std::cout << mode.name << ": " << sites.size() << " call sites of " << calls.size() << " calls, " << runs
            << " runs with a fault\n";
}

class EndecodeFaultSweep : public testing::TestWithParam<Mode> {};

TEST_P(EndecodeFaultSweep, EachCallSiteFailingAsTheWorldFailsItLosesNothingAndClaimsNothing) {
  Sweep(GetParam());
}

std::vector<Mode> AllModes() {
  std::vector<Mode> modes(std::begin(kModes), std::end(kModes));
  modes.push_back(kOneFileInPlace);
  modes.insert(modes.end(), std::begin(kSingleFlushModes), std::end(kSingleFlushModes));
  return modes;
}

INSTANTIATE_TEST_SUITE_P(Workloads, EndecodeFaultSweep, testing::ValuesIn(AllModes()),
                         [](const testing::TestParamInfo<Mode>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

TEST(EndecodeFaultSweepCases, AFailedFlushOfTheFolderAfterARenameIsTold) {
  // A file converted by itself: its folder is flushed last, after the rename, so the last
  // fsync of the run is the folder's. The file is in place, and may not be on disk.
  const Mode& mode = kModes[1];  // SOURCE DEST
  const auto counts = CountCalls(mode);
  ASSERT_GE(counts.count("fsync"), 1u);
  Tree tree;

  const ProgramRun run = RunFaulty(mode, tree, "fsync:" + std::to_string(counts.at("fsync")), "");

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors),
            std::vector<std::string>{std::string(kPrefix) + Utf8(tree.folder / "out/a") +
                                     ": in place, but flushing it failed: Input/output error"});
  EXPECT_EQ(ReadBytes(tree.folder / "out/a"), Mapped(kOld[0]));
}

TEST(EndecodeFaultSweepCases, AFolderWhoseFlagsCannotBeReadRefusesTheFileWithTheReason) {
  // The folder's append-only and immutable flags are asked as the replacement is made
  // (call 1) and again just before the rename (call 2): either failing leaves the file as
  // it was, with the reason, rather than taking the flags for unset.
  const Mode& mode = kOneFileInPlace;
  for (const std::string fault : {"getFlags:1", "getFlags:2"}) {
    SCOPED_TRACE(fault);
    Tree tree;

    const ProgramRun run = RunFaulty(mode, tree, fault, "");

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors),
              std::vector<std::string>{std::string(kPrefix) + Utf8(tree.folder / "t/a") +
                                       ": its folder's flags (append-only, immutable) cannot be read: "
                                       "Input/output error"});
    EXPECT_EQ(ReadBytes(tree.folder / "t/a"), kOld[0]);
    EXPECT_EQ(tree.Temporaries(), std::vector<std::string>{}) << "left behind";
  }
}

TEST(EndecodeFaultSweepCases, AFailedLookAtTheFileJustBeforeItsRenameIsToldAsItselfNotAsAChange) {
  // Just before the rename the file is looked at (fstatat) and, as it was written a moment
  // ago, read again (openat, fstat, read): the last call of each kind is one of these.
  // Its failure tells nothing about a change, and is reported as what it is.
  const auto counts = CountCalls(kOneFileInPlace);
  for (const std::string call : {"fstatat", "openat", "read"}) {
    ASSERT_GE(counts.count(call), 1u) << call;
    const std::string fault = call + ":" + std::to_string(counts.at(call));
    SCOPED_TRACE(fault);
    Tree tree;

    const ProgramRun run = RunFaulty(kOneFileInPlace, tree, fault, "");

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{std::string(kPrefix) + Utf8(tree.folder / "t/a") +
                                                          ": Input/output error"});
    EXPECT_EQ(ReadBytes(tree.folder / "t/a"), kOld[0]);
    EXPECT_EQ(tree.Temporaries(), std::vector<std::string>{}) << "left behind";
  }
}

}  // namespace
