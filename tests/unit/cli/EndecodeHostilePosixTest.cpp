// velmoran-endecode against a careless or hostile world, where batching stretches the
// time between reading a file and putting its new content in place: the same file named
// again in a later batch, a folder swapped for a link, another program changing a file,
// other users' files, default ACLs, set-id bits, attributes, append-only folders, and
// descriptors named as paths.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <tuple>

#include "EnDecode.h"
#include "RunProgramPosix.h"
#include "TemporaryName.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

Bytes Mapped(Bytes bytes) {
  for (auto& byte : bytes) byte = EnDecodeByte(byte);
  return bytes;
}

// Runs the program as uid 65534 with primary group 65534 and the extra groups given.
std::function<void()> AsNobodyWithGroups(std::vector<gid_t> groups) {
  return [groups] {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
  };
}

// Waits until process pid has the file at path open; false if it never does.
bool WaitForOpen(pid_t pid, const fs::path& path) {
  for (int tries = 0; tries < 20000; ++tries) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      std::error_code unreadable;
      if (fs::read_symlink(entry.path(), unreadable) == path) return true;
    }
    usleep(500);
  }
  return false;
}

std::vector<std::string> ErrorsWithout(const ProgramRun& run, const std::string& prefix) {
  std::vector<std::string> lines;
  for (auto line : Lines(run.errors)) {
    if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class EndecodeHostile : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as other users and to change file flags";
  }
  std::string P(const std::string& name) const { return Utf8(folder / name); }
  std::string Prefix() const { return "velmoran-endecode: "; }
  TempFolder folder;
};

TEST_F(EndecodeHostile, EachFileIsConvertedOnceWhateverTheBatchesOrTheOpenFileLimit) {
  // A small open-file limit makes batches of one file (limit 20) or three (limit 80). The
  // names reach a file of the batch before the last, renamed but not yet told: its new
  // identity must be known already.
  struct Case {
    const char* what;
    rlim_t openFiles;
    std::vector<std::string> arguments;
    std::vector<std::string> repeats;  // the later names, each refused
  };
  const Case cases[] = {
      {"a file named twice", 20, {"-i", "a", "b", "a"}, {"a"}},
      {"a file of the tree named after it", 80, {"-i", "-r", "d", "d/f07"}, {"d/f07"}},
      {"a folder of the tree named after it", 80, {"-i", "-r", "e", "e/m"}, {"e/m/g0", "e/m/g1"}},
      {"a tree named twice",
       20,
       {"-i", "-r", "d", "d"},
       {"d/f00", "d/f01", "d/f02", "d/f03", "d/f04", "d/f05", "d/f06", "d/f07", "d/f08", "d/f09", "d/f10",
        "d/f11"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder / "work");
    fs::create_directories(folder / "work" / "d");
    fs::create_directories(folder / "work" / "e" / "m");
    std::vector<std::pair<fs::path, Bytes>> files;
    const auto make = [&](const std::string& name) {
      files.emplace_back(folder / "work" / name, TextBytes("Hello " + name + "\n"));
      WriteBytes(files.back().first, files.back().second);
    };
    for (const std::string name : {"a", "b"}) make(name);
    for (int i = 0; i < 12; ++i) make("d/f" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    // In walking order: batches a0 a1 a2, a3 m/g0 m/g1, z0 z1 z2.
    for (const std::string name :
         {"e/a0", "e/a1", "e/a2", "e/a3", "e/m/g0", "e/m/g1", "e/z0", "e/z1", "e/z2"})
      make(name);
    ChildSetup setup;
    const rlim_t limit = c.openFiles;
    const std::string work = P("work");
    setup.prepare = [limit, work] {
      const rlimit open{limit, limit};
      setrlimit(RLIMIT_NOFILE, &open);
      if (chdir(work.c_str()) != 0) _exit(98);
    };

    const ProgramRun run = RunEndecodeWith(c.arguments, "", setup);

    EXPECT_EQ(run.exitCode, 1) << run.errors;
    for (const auto& [path, original] : files) {
      const bool named =
          std::any_of(c.arguments.begin(), c.arguments.end(), [&](const std::string& argument) {
            const std::string relative = Utf8(path.lexically_relative(folder / "work"));
            return relative == argument || relative.rfind(argument + "/", 0) == 0;
          });
      EXPECT_EQ(ReadBytes(path), named ? Mapped(original) : original) << path;
    }
    // Each repeat names the file's own earlier name, never another file that once had
    // its identity (the system hands a removed file's number to the next new file).
    std::vector<std::string> expected;
    for (const auto& repeat : c.repeats)
      expected.push_back(repeat + ": same file as " + repeat + "; converted once");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ErrorsWithout(run, Prefix()), expected);
  }
}

TEST_F(EndecodeHostile, EachFileIsConvertedOnceThroughABindMount) {
  fs::create_directories(folder / "m" / "t");
  fs::create_directories(folder / "bind");
  std::vector<std::pair<fs::path, Bytes>> files;
  for (int i = 0; i < 40; ++i) {
    files.emplace_back(folder / "m" / "t" / ("f" + std::to_string(100 + i)), RandomBytes(2000, 300 + i));
    WriteBytes(files.back().first, files.back().second);
  }
  if (mount(P("m/t").c_str(), P("bind").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
  // Batches of 16: the first is renamed but not yet told when the second walk starts.
  ChildSetup setup;
  setup.prepare = [] {
    const rlimit open{144, 144};
    setrlimit(RLIMIT_NOFILE, &open);
  };

  const ProgramRun run = RunEndecodeWith({"-i", "-r", P("m/t"), P("bind")}, "", setup);

  umount(P("bind").c_str());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors).size(), files.size()) << run.errors;
  for (const auto& [path, original] : files) EXPECT_EQ(ReadBytes(path), Mapped(original)) << path;
}

TEST_F(EndecodeHostile, AFolderSwappedMidRunNeverRedirectsAWrite) {
  // Another user owns a folder in a sticky shared folder and, while root converts the
  // shared folder, swaps their folder for a link to root's, or for a new folder. Every
  // write stays in the folder that was walked, wherever its path now leads.
  for (const bool toLink : {true, false}) {
    SCOPED_TRACE(toLink ? "swapped for a link" : "renamed and made again");
    fs::remove_all(folder / "shared");
    fs::remove_all(folder / "victim");
    fs::create_directories(folder / "shared" / "sub" / "m");
    fs::create_directories(folder / "victim");
    chmod(P("shared").c_str(), 01777);
    const Bytes text = TextBytes("attacker's text\n");
    WriteBytes(folder / "shared" / "sub" / "0big", Bytes(32 << 20, 'q'));
    WriteBytes(folder / "shared" / "sub" / "m" / "y", text);
    for (int i = 1; i <= 9; ++i) WriteBytes(folder / "shared" / "sub" / ("x" + std::to_string(i)), text);
    for (const auto& entry : fs::recursive_directory_iterator(folder / "shared" / "sub"))
      lchown(entry.path().c_str(), 65534, 65534);
    chown(P("shared/sub").c_str(), 65534, 65534);
    const Bytes secret = TextBytes("root's own\n");
    WriteBytes(folder / "victim" / "x9", secret);
    chmod(P("victim/x9").c_str(), 0600);
    ChildSetup setup;
    setup.whileRunning = [&](pid_t pid) {
      ASSERT_TRUE(WaitForOpen(pid, folder / "shared" / "sub" / "0big"));
      fs::rename(folder / "shared" / "sub", folder / "shared" / "sub_old");
      if (toLink) {
        fs::create_directory_symlink(folder / "victim", folder / "shared" / "sub");
      } else {
        fs::create_directories(folder / "shared" / "sub");
        for (int i = 1; i <= 9; ++i) WriteBytes(folder / "shared" / "sub" / ("x" + std::to_string(i)), text);
      }
    };

    const ProgramRun run = RunEndecodeWith({"-r", "-i", P("shared")}, "", setup);

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(folder / "victim" / "x9"), secret);
    EXPECT_EQ(ModeOf(folder / "victim" / "x9"), 0600u);
    std::vector<std::string> victimNames;
    for (const auto& entry : fs::directory_iterator(folder / "victim"))
      victimNames.push_back(Utf8(entry.path()));
    EXPECT_EQ(victimNames, std::vector<std::string>{P("victim/x9")}) << "written into root's folder";
    for (int i = 1; i <= 9; ++i) {
      const std::string name = "x" + std::to_string(i);
      EXPECT_EQ(ReadBytes(folder / "shared" / "sub_old" / name), Mapped(text))
          << "walked, not converted: " << name;
      if (!toLink) {
        EXPECT_EQ(ReadBytes(folder / "shared" / "sub" / name), text) << "not walked, converted";
      }
    }
    EXPECT_EQ(ReadBytes(folder / "shared" / "sub_old" / "m" / "y"), Mapped(text));
  }
}

TEST_F(EndecodeHostile, AFileChangedByAnotherProgramMidRunIsLeftAsItIsAndReported) {
  // Small files wait in the batch while a large one is converted; meanwhile another
  // program appends to one, narrows another's permissions and replaces a third.
  fs::create_directories(folder / "t");
  const Bytes old = TextBytes("Hello world\n");
  for (const std::string name : {"a0", "a1", "a2", "a3"}) WriteBytes(folder / "t" / name, old);
  const Bytes big(32 << 20, 'q');
  WriteBytes(folder / "t" / "zbig", big);
  const Bytes replacement = TextBytes("someone else's file\n");
  ChildSetup setup;
  setup.whileRunning = [&](pid_t pid) {
    ASSERT_TRUE(WaitForOpen(pid, folder / "t" / "zbig"));
    std::ofstream(folder / "t" / "a0", std::ios::app | std::ios::binary) << "appended\n";
    chmod(P("t/a1").c_str(), 0600);
    WriteBytes(folder / "stage", replacement);
    fs::rename(folder / "stage", folder / "t" / "a2");
  };

  const ProgramRun run = RunEndecodeWith({"-i", "-r", P("t")}, "", setup);

  EXPECT_EQ(run.exitCode, 1);
  const std::string reason = ": changed while it was being converted; left as it is";
  EXPECT_EQ(ErrorsWithout(run, Prefix()),
            (std::vector<std::string>{P("t/a0") + reason, P("t/a1") + reason, P("t/a2") + reason}));
  EXPECT_EQ(ReadBytes(folder / "t" / "a0"), TextBytes("Hello world\nappended\n"));
  EXPECT_EQ(ReadBytes(folder / "t" / "a1"), old);
  EXPECT_EQ(ModeOf(folder / "t" / "a1"), 0600u) << "access widened again";
  EXPECT_EQ(ReadBytes(folder / "t" / "a2"), replacement);
  EXPECT_EQ(ReadBytes(folder / "t" / "a3"), Mapped(old));
  EXPECT_EQ(ReadBytes(folder / "t" / "zbig"), Mapped(big));
}

// An ACL in the kernel's attribute form: entries of tag, permissions and id.
std::vector<std::uint8_t> AclValue(
    std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> entries) {
  std::vector<std::uint8_t> value{2, 0, 0, 0};  // version 2
  const auto put = [&](std::uint32_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) value.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
  };
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return value;
}

TEST_F(EndecodeHostile, AReplacedFileKeepsExactlyItsAccessWhoeverConvertsIt) {
  // The replacement is made in the same folder as a new file, which inherits the folder's
  // default ACL and the converting user's group, and loses set-id bits as it is written.
  fs::create_directories(folder / "d");
  chmod(P("d").c_str(), 0777);
  const auto acl = AclValue({{0x01, 6, 0}, {0x02, 6, 65534}, {0x04, 4, 0}, {0x10, 6, 0}, {0x20, 4, 0}});
  ASSERT_EQ(setxattr(P("d").c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0)
      << std::strerror(errno);
  const Bytes old = TextBytes("Hello\n");
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
  };
  const Case cases[] = {
      {"no-acl", 65534, 65534, 0640},
      {"group", 65534, 2000, 0640},
      {"setuid", 65534, 65534, 04755},
      {"setgid", 65534, 65534, 02755},
  };
  for (const auto& c : cases) {
    WriteBytes(folder / "d" / c.name, old);
    removexattr(P("d/" + std::string(c.name)).c_str(), "system.posix_acl_access");
    chown(P("d/" + std::string(c.name)).c_str(), c.owner, c.group);
    chmod(P("d/" + std::string(c.name)).c_str(), c.mode);
  }
  ChildSetup setup;
  setup.prepare = AsNobodyWithGroups({2000});
  std::vector<std::string> arguments{"-i"};
  for (const auto& c : cases) arguments.push_back(P("d/" + std::string(c.name)));

  const ProgramRun run = RunEndecodeWith(arguments, "", setup);

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder / "d" / c.name;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(ReadBytes(path), Mapped(old));
    EXPECT_EQ(info.st_uid, c.owner);
    EXPECT_EQ(info.st_gid, c.group);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_LT(getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0), 0) << "an ACL was added";
  }
}

TEST_F(EndecodeHostile, WhatCannotBeKeptLeavesTheFileAsItWas) {
  // Another user's file that this one may write, and an attribute only root may set: the
  // replacement could keep neither, so nothing is replaced.
  fs::create_directories(folder / "d");
  chmod(P("d").c_str(), 0777);
  const Bytes old = TextBytes("Hello\n");
  WriteBytes(folder / "d" / "theirs", old);
  chown(P("d/theirs").c_str(), 1001, 2000);
  chmod(P("d/theirs").c_str(), 0660);
  WriteBytes(folder / "d" / "marked", old);
  chown(P("d/marked").c_str(), 65534, 65534);
  ASSERT_EQ(setxattr(P("d/marked").c_str(), "security.velmoran-test", "x", 1, 0), 0) << std::strerror(errno);
  ChildSetup setup;
  setup.prepare = AsNobodyWithGroups({2000});

  const ProgramRun run = RunEndecodeWith({"-i", P("d/theirs"), P("d/marked")}, "", setup);

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ErrorsWithout(run, Prefix()),
            (std::vector<std::string>{
                P("d/marked") + ": Operation not permitted",
                P("d/theirs") + ": its owner and group cannot be kept: Operation not permitted"}));
  EXPECT_EQ(ReadBytes(folder / "d" / "theirs"), old);
  EXPECT_EQ(ReadBytes(folder / "d" / "marked"), old);
  char value[8] = {};
  EXPECT_EQ(getxattr(P("d/marked").c_str(), "security.velmoran-test", value, sizeof value), 1);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder / "d"))
    names.push_back(Utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"marked", "theirs"})) << "a temporary file was left";
}

TEST_F(EndecodeHostile, AnAppendOnlyFolderIsRefusedAndGetsNothingNew) {
  fs::create_directories(folder / "a");
  const Bytes old = TextBytes("hi\n");
  WriteBytes(folder / "a" / "f", old);
  const int fd = open(P("a").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no file flags on this file system";
  int appendOnly = flags | FS_APPEND_FL;
  ASSERT_EQ(ioctl(fd, FS_IOC_SETFLAGS, &appendOnly), 0) << std::strerror(errno);

  const ProgramRun run = RunEndecode({"-i", P("a/f")});

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder / "a"))
    names.push_back(Utf8(entry.path().filename()));
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  close(fd);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors), std::vector<std::string>{Prefix() + P("a/f") + ": Operation not permitted"});
  EXPECT_EQ(names, std::vector<std::string>{"f"}) << "a temporary file was left";
  EXPECT_EQ(ReadBytes(folder / "a" / "f"), old);
}

TEST_F(EndecodeHostile, ALeftoverHeldByARunningConverterStays) {
  // A running converter holds a lock on its named temporary file; a later run that walks
  // the folder must not take it away. Nor is anything but a regular file of the pattern
  // opened or removed (a named pipe would be a trap).
  fs::create_directories(folder / "t");
  WriteBytes(folder / "t" / "a", TextBytes("abc"));
  WriteBytes(folder / "t" / "b", TextBytes("abc"));
  ASSERT_EQ(mkfifo(P("t/.b.velmoran-Fifo12").c_str(), 0644), 0);
  WriteBytes(folder / "t" / ".a.velmoran-Held12", TextBytes("abc"));
  const int held = open(P("t/.a.velmoran-Held12").c_str(), O_WRONLY);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);

  const ProgramRun run = RunEndecode({"-i", "-r", P("t")});

  close(held);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "t" / ".a.velmoran-Held12"), TextBytes("abc"));
  EXPECT_TRUE(fs::is_fifo(folder / "t" / ".b.velmoran-Fifo12"));
  EXPECT_EQ(ReadBytes(folder / "t" / "a"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "t" / "b"), TextBytes("zyx"));
}

TEST_F(EndecodeHostile, ATemporaryWrittenLatelyStaysThoughNoLockIsSeen) {
  // Where a lock does not reach from one mount to another, a running converter's
  // temporary file looks unlocked: only one unwritten for long is taken for a leftover.
  fs::create_directories(folder / "t");
  WriteBytes(folder / "t" / "a", TextBytes("abc"));
  WriteBytes(folder / "t" / ".a.velmoran-Fresh1", TextBytes("ab"));

  const ProgramRun soon = RunEndecode({"-v", "-i", "-r", P("t")});

  EXPECT_EQ(soon.exitCode, 0) << soon.errors;
  EXPECT_EQ(ReadBytes(folder / "t" / ".a.velmoran-Fresh1"), TextBytes("ab"));
  EXPECT_EQ(Lines(soon.output), std::vector<std::string>{P("t/a") + " -> " + P("t/a")});
  // Nine minutes unwritten is still recent; eleven is long.
  for (const int minutes : {9, 11}) {
    SCOPED_TRACE(minutes);
    fs::last_write_time(folder / "t" / ".a.velmoran-Fresh1",
                        fs::file_time_type::clock::now() - std::chrono::minutes(minutes));

    const ProgramRun later = RunEndecode({"-i", "-r", P("t")});

    EXPECT_EQ(later.exitCode, 0) << later.errors;
    EXPECT_EQ(fs::exists(folder / "t" / ".a.velmoran-Fresh1"), minutes < 10);
  }
}

// Mounts the folder from at to through bindfs (FUSE, which does not pass locks on to the
// folder beneath nor to another mount); false where that cannot be had.
bool BindfsMount(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  const std::string command = "bindfs '" + Utf8(from) + "' '" + Utf8(to) + "' 2>/dev/null";
  return access("/dev/fuse", R_OK | W_OK) == 0 && std::system(command.c_str()) == 0;
}

TEST_F(EndecodeHostile, ARunningConversionThroughFuseKeepsItsTemporaryFromOtherMounts) {
  // A conversion through a FUSE mount writes a named temporary file whose lock the other
  // mount and the folder beneath do not see; a walk through either must leave it. The
  // file reads as binary, so the walks themselves leave it to the running conversion.
  fs::create_directories(folder / "back" / "d");
  if (!BindfsMount(folder / "back", folder / "m1")) GTEST_SKIP() << "no bindfs mount to be had";
  const bool second = BindfsMount(folder / "back", folder / "m2");
  const Bytes big = RandomBytes(std::size_t{64} << 20, 7);
  WriteBytes(folder / "back" / "d" / "f", big);
  std::vector<ProgramRun> walks;
  bool seen = false;
  ChildSetup setup;
  setup.whileRunning = [&](pid_t pid) {
    for (int tries = 0; tries < 20000 && !seen; ++tries, usleep(500))
      for (const auto& entry : fs::directory_iterator(folder / "back" / "d"))
        seen = seen || IsTemporaryName(Utf8(entry.path().filename()));
    kill(pid, SIGSTOP);
    for (const char* through : {"back/d", "m2/d"})
      if (through[0] == 'b' || second)
        walks.push_back(RunEndecode({"-v", "--to", "plain", "-i", "-r", P(through)}));
    kill(pid, SIGCONT);
  };

  const ProgramRun run = RunEndecodeWith({"-i", P("m1/d/f")}, "", setup);

  std::system(("umount '" + P("m1") + "'; umount '" + P("m2") + "' 2>/dev/null").c_str());
  ASSERT_TRUE(seen) << "no named temporary file through FUSE: the test proves nothing";
  for (const auto& walk : walks) {
    EXPECT_EQ(walk.exitCode, 0) << walk.errors;
    EXPECT_EQ(walk.output.find("leftover"), std::string::npos) << walk.output;
  }
  // The walks leave f, which reads as binary, to the running conversion, which finishes.
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "back" / "d" / "f"), Mapped(big));
}

TEST_F(EndecodeHostile, DescriptorsNamedAsPathsAreWrittenThroughAsTheyStand) {
  // ">> log" opened log for appending; the converted bytes go after what it holds, as
  // with "-", instead of replacing the file the descriptor leads to.
  WriteBytes(folder / "s1", TextBytes("abc\n"));
  // Any spelling that reaches standard output counts, not only the plain ones.
  for (const std::string name :
       {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev//stdout", "/dev/./stdout",
        "/proc/thread-self/fd/1", "/dev/fd/../fd/1", "/proc/self/fd//1"}) {
    SCOPED_TRACE(name);
    WriteBytes(folder / "log", TextBytes("earlier\n"));
    ChildSetup setup;
    setup.outputPath = P("log");
    setup.appendOutput = true;

    const ProgramRun run = RunEndecodeWith({"-v", P("s1"), name}, "", setup);

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(folder / "log"), TextBytes("earlier\nzyx\n"));
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{P("s1") + " -> " + name})
        << "-v mixed into the data";
  }
  // Appending a file to itself would never end.
  ChildSetup itself;
  itself.outputPath = P("s1");
  itself.appendOutput = true;
  const ProgramRun run = RunEndecodeWith({P("s1"), "/dev/stdout"}, "", itself);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors), std::vector<std::string>{Prefix() + "/dev/stdout: input file is output file"});
  EXPECT_EQ(ReadBytes(folder / "s1"), TextBytes("abc\n"));
}

// Waits until process pid has an unnamed temporary file (O_TMPFILE) in folder open with
// bytes written to it; false if it never does.
bool WaitForTemporaryWritten(pid_t pid, const fs::path& folder) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (int tries = 0; tries < 20000; ++tries) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fds, error)) {
      std::error_code unreadable;
      const std::string target = Utf8(fs::read_symlink(entry.path(), unreadable));
      if (target.rfind(Utf8(folder / "#"), 0) != 0) continue;
      std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + Utf8(entry.path().filename()));
      std::string field;
      long long position = 0;
      if (info >> field >> position && field == "pos:" && position > 0) return true;
    }
    usleep(200);
  }
  return false;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(Utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(EndecodeHostile, WithoutProcAFileKeepsItsOwnAttributesNotThoseOfANameAlike) {
  // Without /proc (a chroot, a container) no path through a descriptor is to be had: the
  // old file's attributes come from the old file itself, not from whatever its bare name
  // means in the current folder.
  fs::create_directories(folder / "alpha");
  WriteBytes(folder / "readme.txt", TextBytes("other\n"));
  WriteBytes(folder / "alpha" / "readme.txt", TextBytes("own\n"));
  if (setxattr(P("readme.txt").c_str(), "user.whose", "other", 5, 0) != 0 ||
      setxattr(P("alpha/readme.txt").c_str(), "user.whose", "own", 3, 0) != 0)
    GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
  const std::string where = Utf8(folder.Path());
  ChildSetup setup;
  setup.prepare = [&where] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || chdir(where.c_str()) != 0)
      _exit(98);
  };

  // The test build, whose leak checker (in a sanitized build) does without /proc.
  setup.program = VELMORAN_ENDECODE_FAULTS;

  const ProgramRun run = RunEndecodeWith({"-i", "-r", "alpha"}, "", setup);

  ASSERT_NE(run.exitCode, 98) << "no mount namespace to be had";
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "alpha" / "readme.txt"), Mapped(TextBytes("own\n")));
  char value[16] = {};
  const ssize_t size = getxattr(P("alpha/readme.txt").c_str(), "user.whose", value, sizeof value);
  EXPECT_EQ(std::string(value, size > 0 ? size : 0), "own");
  EXPECT_EQ(ReadBytes(folder / "readme.txt"), TextBytes("other\n"));
  EXPECT_EQ(NamesIn(folder / "alpha"), std::vector<std::string>{"readme.txt"});
}

TEST_F(EndecodeHostile, ASetGroupBitThatTheSystemDropsLeavesTheFileAsItWas) {
  // The file's owner is not in its group: the kernel clears the set-group-ID bit in fchmod
  // without a word, so only the mode that resulted can tell.
  fs::create_directories(folder / "sg");
  chown(P("sg").c_str(), 0, 2000);
  chmod(P("sg").c_str(), 02777);
  const Bytes old = TextBytes("hello\n");
  WriteBytes(folder / "sg" / "g", old);
  chown(P("sg/g").c_str(), 65534, 2000);
  chmod(P("sg/g").c_str(), 02755);
  ChildSetup setup;
  setup.prepare = AsNobodyWithGroups({});

  const ProgramRun run = RunEndecodeWith({"-i", P("sg/g")}, "", setup);

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors),
            std::vector<std::string>{Prefix() + P("sg/g") +
                                     ": its set-user-ID or set-group-ID bit cannot be kept; left as it is"});
  EXPECT_EQ(ReadBytes(folder / "sg" / "g"), old);
  EXPECT_EQ(ModeOf(folder / "sg" / "g"), 02755u);
  EXPECT_EQ(NamesIn(folder / "sg"), std::vector<std::string>{"g"});
}

TEST_F(EndecodeHostile, WhatAFolderBecomesMidRunCountsForEachLaterFile) {
  // A default ACL or the append-only flag set on the folder while its first file is being
  // written: the later file is checked against the folder as it is then.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    std::function<void(const fs::path&)> undo;
    int exitCode;
  };
  const auto acl = AclValue({{0x01, 6, 0}, {0x02, 6, 1000}, {0x04, 4, 0}, {0x10, 6, 0}, {0x20, 4, 0}});
  const auto setFlag = [](const fs::path& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    ioctl(fd, FS_IOC_GETFLAGS, &flags);
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    const int done = ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);
    if (done != 0) ADD_FAILURE() << "no append-only flag: " << std::strerror(errno);
  };
  const Case cases[] = {
      {"default-acl",
       [&](const fs::path& d) { setxattr(d.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0); },
       [](const fs::path&) {}, 0},
      {"append-only", [&](const fs::path& d) { setFlag(d, true); },
       [&](const fs::path& d) { setFlag(d, false); }, 1},
  };
  const Bytes big = RandomBytes(std::size_t{64} << 20, 7);
  const Bytes small = TextBytes("later\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path d = folder / c.name;
    fs::create_directories(d);
    WriteBytes(d / "a", big);
    WriteBytes(d / "b", small);
    bool changed = false;
    ChildSetup setup;
    setup.whileRunning = [&](pid_t pid) {
      changed = WaitForTemporaryWritten(pid, d);
      if (changed) c.change(d);
    };

    const ProgramRun run = RunEndecodeWith({"-i", "-r", Utf8(d)}, "", setup);

    const auto names = NamesIn(d);
    c.undo(d);
    ASSERT_TRUE(changed) << "the first file was never seen being written";
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"})) << "a temporary file was left";
    EXPECT_LT(getxattr(Utf8(d / "b").c_str(), "system.posix_acl_access", nullptr, 0), 0)
        << "the folder's new default ACL widened a replaced file";
    if (c.exitCode == 0)
      EXPECT_EQ(ReadBytes(d / "b"), Mapped(small));
    else
      EXPECT_EQ(ReadBytes(d / "b"), small);
  }
}

TEST_F(EndecodeHostile, EachFileWhoseOutputFolderCannotBeMadeIsNamed) {
  fs::create_directories(folder / "t" / "sub");
  WriteBytes(folder / "t" / "sub" / "a", TextBytes("a\n"));
  WriteBytes(folder / "t" / "sub" / "b", TextBytes("b\n"));
  fs::create_directories(folder / "out" / "t");
  WriteBytes(folder / "out" / "t" / "sub", TextBytes("a file where a folder would go\n"));

  const ProgramRun run = RunEndecode({"-r", "-o", P("out"), P("t")});

  EXPECT_EQ(run.exitCode, 1);
  const auto lines = Lines(run.errors);
  ASSERT_EQ(lines.size(), 2u) << run.errors;
  EXPECT_EQ(lines[0].rfind(
                Prefix() + P("t/sub/a") + ": its output folder " + P("out/t/sub") + " cannot be made", 0),
            0u)
      << lines[0];
  EXPECT_EQ(lines[1].rfind(
                Prefix() + P("t/sub/b") + ": its output folder " + P("out/t/sub") + " cannot be made", 0),
            0u)
      << lines[1];
}

TEST_F(EndecodeHostile, ANameLikeATemporaryWithNoFileBesideItIsKeptAndNamed) {
  // A user's own file that happens to have the pattern is no leftover: only one whose file
  // is beside it can be.
  fs::create_directories(folder / "t");
  WriteBytes(folder / "t" / ".notes.velmoran-backup", TextBytes("mine\n"));
  WriteBytes(folder / "t" / "a", TextBytes("abc"));
  WriteBytes(folder / "t" / ".a.velmoran-Left12", TextBytes("abc"));
  for (const char* name : {".notes.velmoran-backup", ".a.velmoran-Left12"})
    fs::last_write_time(folder / "t" / name, fs::file_time_type::clock::now() - std::chrono::hours(1));

  const ProgramRun run = RunEndecode({"-v", "-i", "-r", P("t")});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(
      Lines(run.errors),
      std::vector<std::string>{Prefix() + P("t/.notes.velmoran-backup") +
                               ": named as a temporary file of this converter, but no file of its name is "
                               "beside it; left as it is"});
  EXPECT_EQ(ReadBytes(folder / "t" / ".notes.velmoran-backup"), TextBytes("mine\n"));
  EXPECT_FALSE(fs::exists(folder / "t" / ".a.velmoran-Left12")) << "a leftover beside its file stayed";
  EXPECT_EQ(ReadBytes(folder / "t" / "a"), TextBytes("zyx"));
}

TEST_F(EndecodeHostile, AWriteInTheSameSecondOnCoarseTimeStampsIsNotLost) {
  // ext2 with small inodes keeps time stamps to the second: a same-size write in the
  // second of the read leaves size and times as they were, and only the bytes can tell.
  const fs::path image = folder / "ext2.img", mountPoint = folder / "m";
  fs::create_directories(mountPoint);
  const std::string make = "truncate -s 96M '" + Utf8(image) + "' && mkfs.ext2 -q -I 128 '" + Utf8(image) +
                           "' && mount -o loop '" + Utf8(image) + "' '" + Utf8(mountPoint) + "'";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no ext2 loop mount to be had";
  const Bytes old = TextBytes("first words\n"), edited = TextBytes("other words\n");
  WriteBytes(mountPoint / "big", RandomBytes(std::size_t{32} << 20, 3));
  const auto changeTime = [&] {
    struct stat info {};
    stat(Utf8(mountPoint / "a").c_str(), &info);
    return info.st_ctim.tv_sec;
  };
  // A loaded machine may cross into the next second before the write: then the times do
  // tell, and the case is tried again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    usleep(static_cast<useconds_t>((1'000'000'000 - now.tv_nsec) / 1000 + 20'000));
    WriteBytes(mountPoint / "a", old);
    const auto written = changeTime();
    ChildSetup setup;
    bool edit = false;
    setup.whileRunning = [&](pid_t pid) {
      // a is read and its new content written before big is opened.
      if (!WaitForOpen(pid, mountPoint / "big")) return;
      const int fd = open(Utf8(mountPoint / "a").c_str(), O_WRONLY);
      edit = fd >= 0 && pwrite(fd, edited.data(), edited.size(), 0) == static_cast<ssize_t>(edited.size());
      close(fd);
      edit = edit && changeTime() == written;
    };

    const ProgramRun run =
        RunEndecodeWith({"-i", Utf8(mountPoint / "a"), Utf8(mountPoint / "big")}, "", setup);

    if (!edit) {
      RunEndecode({"-i", Utf8(mountPoint / "big")});  // back as it was
      continue;
    }
    const Bytes nowA = ReadBytes(mountPoint / "a");
    std::system(("umount '" + Utf8(mountPoint) + "'").c_str());
    EXPECT_EQ(nowA, edited) << "the other program's write was lost";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(
        run.errors.find(Utf8(mountPoint / "a") + ": changed while it was being converted; left as it is"),
        std::string::npos)
        << run.errors;
    return;
  }
  std::system(("umount '" + Utf8(mountPoint) + "'").c_str());
  GTEST_SKIP() << "the write never fell within the second of the read";
}

}  // namespace
