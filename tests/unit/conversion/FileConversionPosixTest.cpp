// File conversion behaviour that depends on POSIX: permissions, links, devices, limits.
#include <acl/libacl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/acl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <thread>

#include "EnDecode.h"
#include "FileConversion.h"
#include "SystemCalls.h"
#include "TestFiles.h"

// Every call of umask in this program comes through here, counted: reading the umask by
// setting it would widen the files that other threads create meanwhile.
std::atomic<int> umaskCalls{0};
extern "C" mode_t umask(mode_t mask) {
  ++umaskCalls;
  return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

// Runs a conversion in a child process after prepare() and returns its outcome, so that
// limits and identities set by prepare() do not touch the test process.
ConversionOutcome ConvertInChild(const fs::path& source, const fs::path& destination,
                                 const std::function<void()>& prepare) {
  const pid_t child = fork();
  if (child == 0) {
    prepare();
    _exit(static_cast<int>(ConvertWholeFile(source, destination).outcome));
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "the child did not exit normally";
  return static_cast<ConversionOutcome>(WEXITSTATUS(status));
}

Bytes Mapped(Bytes bytes) {
  for (auto& byte : bytes) byte = EnDecodeByte(byte);
  return bytes;
}

mode_t Mode(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

class FileConversionPosix : public testing::Test {
 protected:
  TempFolder folder;
};

TEST_F(FileConversionPosix, ReadOnlyDestinationIsRefusedAndKept) {
  // Root may write a read-only file, so the check runs as an ordinary user.
  fs::permissions(folder.Path(), fs::perms::all);
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  chmod((folder / "in").c_str(), 0644);
  chmod((folder / "out").c_str(), 0444);
  const auto outcome = ConvertInChild(folder / "in", folder / "out", [] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
  });
  EXPECT_EQ(outcome, ConversionOutcome::DestinationNotOpened);
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("old"));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in", "out"}));
}

TEST_F(FileConversionPosix, OrdinaryUserGivesTheUnnamedTemporaryFileItsName) {
  // Before Linux 6.10 only root may name an unnamed file by its descriptor alone, and
  // anyone else goes through /proc; either way a new destination and a replaced one get
  // their names.
  fs::permissions(folder.Path(), fs::perms::all);
  WriteBytes(folder / "in", TextBytes("abc"));
  chmod((folder / "in").c_str(), 0644);
  const auto asNobody = [] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
  };
  EXPECT_EQ(ConvertInChild(folder / "in", folder / "new", asNobody), ConversionOutcome::Succeeded);
  EXPECT_EQ(ReadBytes(folder / "new"), TextBytes("zyx"));
  WriteBytes(folder / "new", TextBytes("old"));
  EXPECT_EQ(ConvertInChild(folder / "in", folder / "new", asNobody), ConversionOutcome::Succeeded);
  EXPECT_EQ(ReadBytes(folder / "new"), TextBytes("zyx"));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in", "new"}));
}

TEST_F(FileConversionPosix, WriteThatStopsShortKeepsTheOldDestination) {
  const Bytes old = TextBytes("the old content");
  WriteBytes(folder / "in", RandomBytes(1 << 20, 4));
  WriteBytes(folder / "out", old);
  const auto outcome = ConvertInChild(folder / "in", folder / "out", [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(outcome, ConversionOutcome::ShortWrite);
  EXPECT_EQ(ReadBytes(folder / "out"), old);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in", "out"})) << "a temporary file was left";
}

TEST_F(FileConversionPosix, InPlaceWriteThatStopsShortKeepsTheFile) {
  const Bytes original = RandomBytes(1 << 20, 6);
  WriteBytes(folder / "file", original);
  const auto outcome = ConvertInChild(folder / "file", folder / "file", [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(outcome, ConversionOutcome::ShortWrite);
  EXPECT_EQ(ReadBytes(folder / "file"), original);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"file"});
}

TEST_F(FileConversionPosix, ExistingDestinationKeepsItsPermissions) {
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  chmod((folder / "out").c_str(), 0640);
  EXPECT_EQ(ConvertWholeFile(folder / "in", folder / "out").outcome, ConversionOutcome::Succeeded);
  EXPECT_EQ(Mode(folder / "out"), 0640u);
}

TEST_F(FileConversionPosix, NewDestinationGetsTheUsualPermissions) {
  WriteBytes(folder / "in", TextBytes("abc"));
  const mode_t old = umask(022);
  EXPECT_EQ(ConvertWholeFile(folder / "in", folder / "out").outcome, ConversionOutcome::Succeeded);
  umask(old);
  EXPECT_EQ(Mode(folder / "out"), 0644u);
}

TEST_F(FileConversionPosix, SymbolicLinkDestinationReplacesItsTarget) {
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "target", TextBytes("old"));
  fs::create_symlink("target", folder / "link");
  EXPECT_EQ(ConvertWholeFile(folder / "in", folder / "link").outcome, ConversionOutcome::Succeeded);
  EXPECT_TRUE(fs::is_symlink(folder / "link"));
  EXPECT_EQ(ReadBytes(folder / "target"), TextBytes("zyx"));
}

TEST_F(FileConversionPosix, LinkOfAnotherUserInASharedStickyFolderIsNotFollowed) {
  // In a folder that everyone may write to (/tmp), a link owned by somebody else could be
  // swapped in at any moment: the destination is refused, whether the link leads to a
  // file or through a folder link, and the file it leads to is left as it was.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the links to another user";
  fs::create_directories(folder / "shared");
  fs::create_directories(folder / "mine");
  fs::permissions(folder / "shared", fs::perms::all | fs::perms::sticky_bit);
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "mine" / "victim", TextBytes("old"));
  fs::create_symlink(folder / "mine" / "victim", folder / "shared" / "file-link");
  fs::create_symlink(folder / "mine", folder / "shared" / "folder-link");
  for (const char* link : {"file-link", "folder-link"})
    ASSERT_EQ(lchown((folder / "shared" / link).c_str(), 65534, 65534), 0);

  for (const fs::path& destination :
       {folder / "shared" / "file-link", folder / "shared" / "folder-link" / "victim"}) {
    SCOPED_TRACE(destination);
    EXPECT_EQ(ConvertWholeFile(folder / "in", destination).outcome, ConversionOutcome::DestinationNotOpened);
    EXPECT_EQ(ReadBytes(folder / "mine" / "victim"), TextBytes("old"));
  }
}

TEST_F(FileConversionPosix, SourceThroughAnotherUsersLinkInASharedStickyFolderIsNotRead) {
  // Such a link could lead root to a private file and hand its bytes to the destination.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the links to another user";
  fs::create_directories(folder / "shared");
  fs::create_directories(folder / "mine");
  fs::permissions(folder / "shared", fs::perms::all | fs::perms::sticky_bit);
  WriteBytes(folder / "mine" / "secret", TextBytes("abc"));
  fs::create_symlink(folder / "mine" / "secret", folder / "shared" / "file-link");
  fs::create_symlink(folder / "mine", folder / "shared" / "folder-link");
  fs::create_symlink(folder / "mine", folder / "shared" / "own-link");
  for (const char* link : {"file-link", "folder-link"})
    ASSERT_EQ(lchown((folder / "shared" / link).c_str(), 65534, 65534), 0);

  for (const fs::path& source :
       {folder / "shared" / "file-link", folder / "shared" / "folder-link" / "secret"}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(ConvertWholeFile(source, folder / "out").outcome, ConversionOutcome::SourceNotOpened);
    EXPECT_FALSE(fs::exists(folder / "out"));
  }
  EXPECT_EQ(ConvertWholeFile(folder / "shared" / "own-link" / "secret", folder / "out").outcome,
            ConversionOutcome::Succeeded);
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("zyx"));
}

TEST_F(FileConversionPosix, DeviceDestinationIsWrittenDirectly) {
  WriteBytes(folder / "in", TextBytes("abc"));
  EXPECT_EQ(ConvertWholeFile(folder / "in", "/dev/null").outcome, ConversionOutcome::Succeeded);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FileConversionPosix, SourceOf2GiBOrMoreIsNotTakenIn) {
  // A sparse file: no disk space is used.
  const fs::path big = folder / "big";
  WriteBytes(big, {});
  fs::resize_file(big, std::uint64_t{1} << 31);
  WriteBytes(folder / "out", TextBytes("old"));
  EXPECT_EQ(ConvertWholeFile(big, folder / "out").outcome, ConversionOutcome::SourceNotOpened);
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("old"));
}

TEST_F(FileConversionPosix, SourceWithoutASizeIsNotTakenIn) {
  WriteBytes(folder / "out", TextBytes("old"));
  EXPECT_EQ(ConvertWholeFile("/dev/zero", folder / "out").outcome, ConversionOutcome::SourceNotOpened);
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("old"));
}

TEST_F(FileConversionPosix, ReplacedFileKeepsItsModeAndOwnerWhateverTheUmask) {
  struct Case {
    mode_t mode;
    uid_t owner;  // 0: whoever runs the test
    gid_t group;
    mode_t umask;
    bool rootOnly;
  };
  const Case cases[] = {
      {0644, 0, 0, 022, false},          // as the temporary file is made
      {0666, 0, 0, 077, false},          // the umask takes bits away that must come back
      {04755, 0, 0, 022, true},          // set-user bit, which a write by anyone else drops
      {0640, 65534, 65534, 022, true},   // another user's file
      {02750, 65534, 65534, 022, true},  // the change of owner clears the set-group bit
  };
  for (const Case& c : cases) {
    char trace[32];
    std::snprintf(trace, sizeof trace, "mode %04o owner %u", static_cast<unsigned>(c.mode),
                  static_cast<unsigned>(c.owner));
    SCOPED_TRACE(trace);
    if (c.rootOnly && geteuid() != 0) continue;
    WriteBytes(folder / "in", TextBytes("abc"));
    WriteBytes(folder / "out", TextBytes("old"));
    const uid_t owner = c.owner != 0 ? c.owner : geteuid();
    const gid_t group = c.owner != 0 ? c.group : getegid();
    ASSERT_EQ(chown((folder / "out").c_str(), owner, group), 0);
    ASSERT_EQ(chmod((folder / "out").c_str(), c.mode), 0);
    const mode_t old = umask(c.umask);
    const auto outcome = ConvertWholeFile(folder / "in", folder / "out").outcome;
    umask(old);
    EXPECT_EQ(outcome, ConversionOutcome::Succeeded);
    EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("zyx"));
    struct stat info;
    ASSERT_EQ(stat((folder / "out").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
  }
}

TEST_F(FileConversionPosix, NewDestinationTakesTheUmaskWithoutTouchingIt) {
  WriteBytes(folder / "in", TextBytes("abc"));
  const mode_t old = umask(027);
  const int callsBefore = umaskCalls;
  EXPECT_EQ(ConvertWholeFile(folder / "in", folder / "out").outcome, ConversionOutcome::Succeeded);
  const int calls = umaskCalls - callsBefore;
  umask(old);
  EXPECT_EQ(calls, 0) << "the umask was changed to be read";
  EXPECT_EQ(Mode(folder / "out"), 0640u);
}

// The ACL text of a file, "" when it has none beyond its permission bits.
std::string AclText(const fs::path& path) {
  acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return "";
  char* text = acl_to_any_text(acl, nullptr, ',', 0);
  std::string result = text ? text : "";
  acl_free(text);
  acl_free(acl);
  return result;
}

TEST_F(FileConversionPosix, ReplacedFileKeepsItsAclAndAccessDoesNotWiden) {
  // 0600 and one more user who may read: the group bits show the ACL's mask, r.
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  chmod((folder / "out").c_str(), 0600);
  acl_t acl = acl_from_text("u::rw-,u:nobody:r--,g::---,m::r--,o::---");
  ASSERT_NE(acl, nullptr);
  const int set = acl_set_file((folder / "out").c_str(), ACL_TYPE_ACCESS, acl);
  const int error = errno;
  acl_free(acl);
  if (set != 0) GTEST_SKIP() << "the test file system has no ACLs: " << std::strerror(error);
  const std::string before = AclText(folder / "out");

  EXPECT_EQ(ConvertWholeFile(folder / "in", folder / "out").outcome, ConversionOutcome::Succeeded);

  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("zyx"));
  EXPECT_EQ(AclText(folder / "out"), before);
  EXPECT_NE(before.find("group::---"), std::string::npos) << before;
  EXPECT_EQ(Mode(folder / "out"), 0640u);
}

TEST_F(FileConversionPosix, ReplacedFileKeepsItsExtendedAttributesButNotCapabilities) {
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  const char value[] = "game data";
  if (setxattr((folder / "out").c_str(), "user.velmoran", value, sizeof value, 0) != 0)
    GTEST_SKIP() << "the test file system has no user extended attributes: " << std::strerror(errno);
  // A capability set with no capabilities in it (revision 2); only root may set one.
  const std::uint32_t capability[5] = {0x02000000, 0, 0, 0, 0};
  const bool capable = geteuid() == 0 && setxattr((folder / "out").c_str(), "security.capability", capability,
                                                  sizeof capability, 0) == 0;
  if (!capable) std::cout << "[ NOTE     ] capabilities not checked: needs root and support for them\n";

  EXPECT_EQ(ConvertWholeFile(folder / "in", folder / "out").outcome, ConversionOutcome::Succeeded);

  char kept[64] = {};
  EXPECT_EQ(getxattr((folder / "out").c_str(), "user.velmoran", kept, sizeof kept),
            static_cast<ssize_t>(sizeof value));
  EXPECT_STREQ(kept, value);
  if (capable) {
    EXPECT_LT(getxattr((folder / "out").c_str(), "security.capability", nullptr, 0), 0)
        << "a capability survived a write";
  }
}

TEST_F(FileConversionPosix, ReplacedFileKeepsAnAclAmongMoreAttributeNamesThanAFirstListingHolds) {
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  chmod((folder / "out").c_str(), 0600);
  // Names totalling well over a kilobyte, so that the list must be fetched at its size.
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("user." + std::string(120, static_cast<char>('a' + i)));
  for (const auto& name : names)
    if (setxattr((folder / "out").c_str(), name.c_str(), name.data(), 7, 0) != 0)
      GTEST_SKIP() << "the test file system has no room for these attributes: " << std::strerror(errno);
  acl_t acl = acl_from_text("u::rw-,u:nobody:r--,g::---,m::r--,o::---");
  ASSERT_NE(acl, nullptr);
  const int set = acl_set_file((folder / "out").c_str(), ACL_TYPE_ACCESS, acl);
  acl_free(acl);
  if (set != 0) GTEST_SKIP() << "the test file system has no ACLs";
  const std::string before = AclText(folder / "out");

  EXPECT_EQ(ConvertWholeFile(folder / "in", folder / "out").outcome, ConversionOutcome::Succeeded);

  EXPECT_EQ(AclText(folder / "out"), before);
  for (const auto& name : names) {
    char kept[16] = {};
    EXPECT_EQ(getxattr((folder / "out").c_str(), name.c_str(), kept, sizeof kept), 7) << name;
    EXPECT_EQ(std::string(kept, 7), name.substr(0, 7));
  }
}

TEST_F(FileConversionPosix, SourceWhoseSizeIsUnknownOrReadsAsZeroIsReadToItsEnd) {
  // /proc/self/cmdline has content but a size of 0; a pipe has no size.
  const Bytes commandLine = ReadBytes("/proc/self/cmdline");
  ASSERT_FALSE(commandLine.empty());
  EXPECT_EQ(ConvertWholeFile("/proc/self/cmdline", folder / "cmdline").outcome, ConversionOutcome::Succeeded);
  EXPECT_EQ(ReadBytes(folder / "cmdline"), Mapped(commandLine));

  const Bytes piped = RandomBytes(300'000, 7);  // more than a pipe holds, and an odd size
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  std::signal(SIGPIPE, SIG_IGN);  // a reader that gives up must not end the test
  std::thread writer([&] {
    const int fd = open((folder / "pipe").c_str(), O_WRONLY | O_CLOEXEC);
    for (std::size_t done = 0; fd >= 0 && done < piped.size();) {
      const ssize_t put = write(fd, piped.data() + done, piped.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    if (fd >= 0) close(fd);
  });
  EXPECT_EQ(ConvertWholeFile(folder / "pipe", folder / "piped").outcome, ConversionOutcome::Succeeded);
  writer.join();
  EXPECT_EQ(ReadBytes(folder / "piped"), Mapped(piped));
}

TEST_F(FileConversionPosix, NamesUpToTheLongestAFileSystemTakes) {
  std::vector<std::string> names;
  for (const std::size_t length : {248u, 252u, 255u}) names.push_back(std::string(length, 'n'));
  std::string korean;  // 85 characters of three bytes: 255 bytes
  while (korean.size() + 3 <= 255) korean += "\xEB\xB2\xA8";
  names.push_back(korean);
  for (const auto& name : names) {
    SCOPED_TRACE(name.size());
    TempFolder here;
    WriteBytes(here / name, TextBytes("abc"));
    EXPECT_EQ(ConvertWholeFile(here / name, here / name).outcome, ConversionOutcome::Succeeded);
    EXPECT_EQ(ReadBytes(here / name), TextBytes("zyx"));
    EXPECT_EQ(here.Names(), std::vector<std::string>{name});
  }
}

// Whether this process has an unnamed file open in folder (O_TMPFILE shows as a
// deleted "#inode" there).
bool UnnamedFileOpenIn(const fs::path& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    std::error_code unreadable;
    const std::string target = fs::read_symlink(entry.path(), unreadable).string();
    if (target.rfind((folder / "#").string(), 0) == 0) return true;
  }
  return false;
}

TEST_F(FileConversionPosix, InPlaceLeavesAFileChangedMeanwhileAsItIs) {
  // Another program appends to the file while its new content is written: the
  // conversion fails and the file keeps the other program's change.
  const Bytes old(48 << 20, 'q');
  WriteBytes(folder / "f", old);
  std::atomic<bool> appended{false};
  std::thread other([&] {
    for (int tries = 0; tries < 200000 && !UnnamedFileOpenIn(folder.Path()); ++tries) usleep(100);
    std::ofstream(folder / "f", std::ios::app | std::ios::binary) << "appended";
    appended = true;
  });

  const ConversionOutcome outcome = ConvertWholeFile(folder / "f", folder / "f").outcome;

  other.join();
  ASSERT_TRUE(appended);
  EXPECT_EQ(outcome, ConversionOutcome::ShortWrite);
  Bytes expected = old;
  for (const char c : std::string("appended")) expected.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(ReadBytes(folder / "f"), expected);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"f"});
}

// A stand-in for read (SystemCalls.h) that counts its calls and, at call number editAt,
// first writes "EDIT" at the start of editPath through a descriptor of its own, as
// another program would.
std::atomic<long> readCalls{0};
long editAt = -1;
std::string editPath;
ssize_t ReadThatEdits(int fd, void* buffer, size_t count) {
  if (++readCalls == editAt) {
    const int other = open(editPath.c_str(), O_WRONLY);
    EXPECT_EQ(pwrite(other, "EDIT", 4, 0), 4);
    close(other);
  }
  return kRealSystemCalls.read(fd, buffer, count);
}

// fstatfs as the system makes it, with the file system's type replaced by reportedType:
// where the time stamps of a file come from, for the second reading before a rename.
long reportedType = 0;
int FstatfsOfType(int fd, struct statfs* info) {
  const int result = kRealSystemCalls.fstatfs(fd, info);
  if (result == 0 && info->f_type != PROC_SUPER_MAGIC) info->f_type = reportedType;
  return result;
}

// A file f converted onto itself with read and fstatfs as stand-ins: its file system's
// type as reportedType says, and another program's edit at read call editAt (-1: none).
class FileConversionWhileEdited : public FileConversionPosix {
 protected:
  void SetUp() override {
    editPath = f.string();
    WriteBytes(f, old);
    sys.read = ReadThatEdits;
    sys.fstatfs = FstatfsOfType;
    editAt = -1;
  }
  void TearDown() override { sys = kRealSystemCalls; }

  // Calls of read that one conversion of f onto destination (f by another name) makes,
  // without an edit.
  long ReadsOfOneConversion(const fs::path& destination) {
    readCalls = 0;
    editAt = -1;
    EXPECT_EQ(ConvertWholeFile(f, destination).outcome, ConversionOutcome::Succeeded);
    return readCalls;
  }
  long ReadsOfOneConversion() { return ReadsOfOneConversion(f); }

  // Converts f onto destination (f by another name) with the edit made at read call
  // number at: the conversion fails, and the file keeps the edit.
  void ExpectTheEditKeptWhenMadeAtRead(long at, const fs::path& destination) {
    const std::vector<std::string> names = folder.Names();
    readCalls = 0;
    editAt = at;
    EXPECT_EQ(ConvertWholeFile(f, destination).outcome, ConversionOutcome::ShortWrite);
    Bytes edited = old;
    std::copy_n("EDIT", 4, edited.begin());
    EXPECT_TRUE(ReadBytes(f) == edited) << "the other program's edit was undone";
    EXPECT_EQ(folder.Names(), names);
  }
  void ExpectTheEditKeptWhenMadeAtRead(long at) { ExpectTheEditKeptWhenMadeAtRead(at, f); }

  const Bytes old = Bytes(1 << 20, 'q');
  const fs::path f = folder / "f";
};

TEST_F(FileConversionWhileEdited, InPlaceLeavesAFileChangedWhileItIsReadAgainAsItIs) {
  // A file changed in the clock tick of its reading is read again just before the rename,
  // as its time stamps may not tell a change; a write meanwhile to a part read again
  // already must not slip through either. On a network share the tick is two seconds.
  reportedType = NFS_SUPER_MAGIC;
  // The last calls read the file again, the very last finds its end: the edit comes
  // before the last piece is read again.
  const long calls = ReadsOfOneConversion();
  ASSERT_GE(calls, 4) << "the file was not read again";
  WriteBytes(f, old);

  ExpectTheEditKeptWhenMadeAtRead(calls - 1);
}

TEST_F(FileConversionWhileEdited, OnALocalFileSystemAnEditATickAfterTheLastChangeShowsInTheTimeStamps) {
  // Read once, the file is still checked: another program's edit of the same size while
  // it is read comes a tick or more after the change its time stamps showed, and gives
  // them a new change time.
  reportedType = EXT4_SUPER_MAGIC;
  usleep(300'000);

  ExpectTheEditKeptWhenMadeAtRead(1);
}

// Names of f other than "f" itself: "." and "..", a link, a hard link, a doubled slash.
std::vector<fs::path> OtherSpellingsOf(const fs::path& f) {
  const fs::path folder = f.parent_path();
  fs::create_directory(folder / "sub");
  fs::create_symlink("f", folder / "link");
  return {folder / "." / "f", folder / "sub" / ".." / "f", folder / "link", folder / "hard",
          fs::path("/" + f.string())};
}

TEST_F(FileConversionWhileEdited, TheSameFileUnderAnotherSpellingIsLeftAsItIsWhenChangedMeanwhile) {
  // Picked as source and destination under two names, the file is converted in place:
  // it is replaced only while it is still what was read, checked by its time stamps and,
  // where they are too coarse (a share), by reading it again. A conversion replaces the
  // name it was given, so the hard link is made again before each.
  const auto fresh = [&] {
    WriteBytes(f, old);
    fs::remove(folder / "hard");
    fs::create_hard_link(f, folder / "hard");
  };
  for (const fs::path& destination : OtherSpellingsOf(f)) {
    SCOPED_TRACE(destination);
    reportedType = EXT4_SUPER_MAGIC;
    fresh();
    usleep(300'000);
    ExpectTheEditKeptWhenMadeAtRead(1, destination);

    reportedType = NFS_SUPER_MAGIC;
    fresh();
    const long calls = ReadsOfOneConversion(destination);
    ASSERT_GE(calls, 4) << "the file was not read again";
    fresh();
    ExpectTheEditKeptWhenMadeAtRead(calls - 1, destination);
  }
}

TEST_F(FileConversionWhileEdited, OnALocalFileSystemAFileChangedATickAgoIsReadOnce) {
  // A local file system stamps changes from this kernel's clock, to parts of a second: a
  // file last changed more than a tenth of a second ago shows any later write in its time
  // stamps, and needs no second reading. On a share it still gets one for two seconds.
  struct stat info {};
  ASSERT_EQ(stat(f.c_str(), &info), 0);
  ASSERT_NE(info.st_ctim.tv_nsec, 0) << "this file system keeps whole seconds only";
  usleep(300'000);

  reportedType = EXT4_SUPER_MAGIC;
  const long onLocal = ReadsOfOneConversion();
  usleep(300'000);
  reportedType = NFS_SUPER_MAGIC;
  const long onShare = ReadsOfOneConversion();

  EXPECT_GE(onLocal, 1);
  EXPECT_GT(onShare, onLocal) << "the file on a share was not read again";
  EXPECT_EQ(ReadBytes(f), old);
}

}  // namespace
