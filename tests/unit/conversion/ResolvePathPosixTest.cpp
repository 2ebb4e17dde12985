// ResolvePath, both ways it works: openat2 where the kernel has it, and one name at a
// time (the way of kernels without it, and of every path with a link).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "RealCallsAfter.h"
#include "ResolvePath.h"
#include "SystemCalls.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

// Every test runs once for each ResolveMethod. TearDown puts Automatic back, because the method is
// set for the whole process and would otherwise carry into later tests.
class ResolvePathTest : public testing::TestWithParam<ResolveMethod> {
 protected:
  void SetUp() override {
    SetResolveMethod(GetParam());
    // The links made below differ in where they lead: a/inner stays within root, a/up climbs out
    // through "..", abs leads out by an absolute path, and loop names itself. root is the folder
    // fd that most tests resolve against.
    fs::create_directories(folder / "root" / "a" / "b");
    fs::create_directories(folder / "outside");
    WriteBytes(folder / "root" / "a" / "b" / "f", TextBytes("f"));
    WriteBytes(folder / "outside" / "g", TextBytes("g"));
    fs::create_symlink("b/f", folder / "root" / "a" / "inner");
    fs::create_symlink("../../outside/g", folder / "root" / "a" / "up");
    fs::create_symlink(folder / "outside", folder / "root" / "abs");
    fs::create_symlink("loop", folder / "root" / "loop");
    root = open((folder / "root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  void TearDown() override {
    close(root);
    SetResolveMethod(ResolveMethod::Automatic);
  }
  // The identity of the file at name, or of nothing.
  FileIdentity IdentityAt(const std::string& name) {
    // Zeroed, so when stat fails the identity is built from zeros.
    struct stat info {};
    // stat follows links, so a link gives the identity of the file it leads to, which is the file
    // ResolvePath is expected to open.
    stat((folder / name).c_str(), &info);
    return IdentityFromStat(info);
  }
  TempFolder folder;
  int root = -1;
};

TEST_P(ResolvePathTest, GivesTheFolderTheNameAndTheFileOpened) {
  struct Case {
    std::string path;
    std::string file;  // under the test folder
    std::string name;  // the last name, in its folder
  };
  // The cases mix "." and doubled slashes, ".." within root, and both relative and absolute links.
  // Since beneath is not set, a/up and abs/g may leave root.
  const Case cases[] = {
      {"a/b/f", "root/a/b/f", "f"},   {"./a//b/./f", "root/a/b/f", "f"}, {"a/b/../b/f", "root/a/b/f", "f"},
      {"a/inner", "root/a/b/f", "f"}, {"a/up", "outside/g", "g"},        {"abs/g", "outside/g", "g"},
      {"a/inner/../f", "", ""},  // a file is no folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ResolveRule rule;
    rule.wantFolder = true;
    rule.openFlags = O_RDONLY;
    const ResolvedPath resolved = ResolvePath(root, c.path, rule);
    // "a/inner/../f" must fail with ENOTDIR. The link is followed first, to the file b/f, and ".."
    // after a file is an error. Read as text it would be a/f, which does not exist and would give
    // ENOENT instead.
    if (c.file.empty()) {
      EXPECT_EQ(resolved.error, ENOTDIR);
      continue;
    }
    ASSERT_EQ(resolved.error, 0) << std::strerror(resolved.error);
    EXPECT_EQ(IdentityFromStat(resolved.info), IdentityAt(c.file));
    EXPECT_EQ(resolved.name, c.name);
    ASSERT_TRUE(resolved.folder);
    struct stat inFolder {};
    // Looks the returned name up in the returned folder. For a/inner that is "f" in root/a/b, so
    // the name and folder are those at the end of the links, not the link itself.
    ASSERT_EQ(fstatat(static_cast<int>(resolved.folder->Get()), c.name.c_str(), &inFolder, 0), 0);
    EXPECT_EQ(IdentityFromStat(inFolder), IdentityAt(c.file)) << "the folder does not hold the name";
    char byte = 0;
    // The file holds the single byte "f", so reading one byte shows it was opened for reading.
    EXPECT_EQ(read(resolved.file.Get(), &byte, 1), 1) << "not opened for reading";
  }
}

TEST_P(ResolvePathTest, BeneathAFolderNothingLeadsOut) {
  struct Case {
    std::string path;
    int error;
  };
  // With beneath set, every path that leaves root fails with EXDEV. That includes "a/../../root",
  // which ends back at root, and an absolute path. Paths that only wander inside root succeed, and
  // lastMayBeMissing lets a/missing pass.
  const Case cases[] = {{"a/up", EXDEV},         {"abs/g", EXDEV},       {"../outside/g", EXDEV},
                        {"a/../../root", EXDEV}, {"/etc/passwd", EXDEV}, {"a/inner", 0},
                        {"a/b/../../a/b/f", 0},  {"loop", ELOOP},        {"a/missing", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ResolveRule rule;
    rule.beneath = rule.lastMayBeMissing = true;
    EXPECT_EQ(ResolvePath(root, c.path, rule).error, c.error);
  }
}

TEST_P(ResolvePathTest, AMissingLastNameGivesItsFolderAndTheFoldersOnTheWayAreMade) {
  ResolveRule rule;
  rule.lastMayBeMissing = rule.wantFolder = rule.makeFolders = true;
  // Neither "new" nor "new/deeper" exists yet. With makeFolders both are made, and the folder of
  // "file" is returned; the file itself is not opened, so its handle is -1.
  const ResolvedPath resolved = ResolvePath(root, "new/deeper/file", rule);
  ASSERT_EQ(resolved.error, 0) << std::strerror(resolved.error);
  EXPECT_EQ(resolved.file.Get(), -1);
  EXPECT_EQ(resolved.name, "file");
  EXPECT_TRUE(fs::is_directory(folder / "root" / "new" / "deeper"));
  struct stat made {};
  ASSERT_EQ(fstat(static_cast<int>(resolved.folder->Get()), &made), 0);
  EXPECT_EQ(IdentityFromStat(made), IdentityAt("root/new/deeper"));
  rule.makeFolders = false;
  // Without makeFolders, a missing folder on the way is ENOENT, even though the last name may be
  // missing.
  EXPECT_EQ(ResolvePath(root, "other/file", rule).error, ENOENT);
}

TEST_P(ResolvePathTest, ALastLinkIsRefusedWhenNotToBeFollowed) {
  ResolveRule rule;
  rule.followLast = false;
  // With followLast off, a link as the last name is refused with ELOOP, whether or not the file is
  // to be opened.
  EXPECT_EQ(ResolvePath(root, "a/inner", rule).error, ELOOP);
  rule.openFlags = O_RDONLY;
  EXPECT_EQ(ResolvePath(root, "a/inner", rule).error, ELOOP);
  EXPECT_EQ(ResolvePath(root, "abs/g", rule).error, 0) << "a link on the way is followed";
}

TEST_P(ResolvePathTest, AnotherUsersLinkInASharedStickyFolderIsRefusedWhereverItStands) {
  // Root is needed to give a link another owner; 65534 serves only as an owner other than the
  // test's own.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant a link owned by another user";
  fs::create_directories(folder / "root" / "shared");
  // The folder is sticky and writable by everyone, like a shared folder such as /tmp.
  chmod((folder / "root" / "shared").c_str(), 01777);
  fs::create_symlink(folder / "outside", folder / "root" / "shared" / "theirs");
  ASSERT_EQ(lchown((folder / "root" / "shared" / "theirs").c_str(), 65534, 65534), 0);
  fs::create_symlink(folder / "outside", folder / "root" / "shared" / "mine");
  // The other user's link must be refused as the last name, as a folder in the middle, and before
  // a trailing ".". The test's own link beside it must resolve.
  for (const std::string path : {"shared/theirs", "shared/theirs/g", "shared/theirs/."}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ResolvePath(root, path, {}).error, EACCES);
  }
  EXPECT_EQ(ResolvePath(root, "shared/mine/g", {}).error, 0);
}

TEST_P(ResolvePathTest, LinksOfTheProcessDescriptorsReachTheOpenFile) {
  ResolveRule rule;
  const int fd = open((folder / "outside" / "g").c_str(), O_RDONLY | O_CLOEXEC);
  // The doubled slash checks that the descriptor link is still reached through an uneven path. It
  // is resolved from the working folder, not from root.
  const std::string name = "/proc/self/fd//" + std::to_string(fd);
  const ResolvedPath resolved = ResolvePath(AT_FDCWD, name, rule);
  // resolved.info was taken while the fd was open, so the check below does not need the fd any
  // more.
  close(fd);
  ASSERT_EQ(resolved.error, 0) << std::strerror(resolved.error);
  EXPECT_EQ(IdentityFromStat(resolved.info), IdentityAt("outside/g"));
}

TEST_P(ResolvePathTest, ALinkToAFolderOpenedAsAFolderIsThatFolder) {
  fs::create_directory_symlink("a/b", folder / "root" / "dl");
  ResolveRule rule;
  rule.openFlags = O_RDONLY | O_DIRECTORY;
  // The same folder link is reached directly, after ".", with a trailing slash, and through "..".
  for (const std::string path : {"dl", "./dl", "dl/", "a/../dl"}) {
    SCOPED_TRACE(path);
    const ResolvedPath resolved = ResolvePath(root, path, rule);
    ASSERT_EQ(resolved.error, 0) << std::strerror(resolved.error);
    EXPECT_EQ(IdentityFromStat(resolved.info), IdentityAt("root/a/b"));
  }
  // With O_DIRECTORY in openFlags, both a file and a link to a file give ENOTDIR.
  EXPECT_EQ(ResolvePath(root, "a/b/f", rule).error, ENOTDIR) << "a file is no folder";
  EXPECT_EQ(ResolvePath(root, "a/inner", rule).error, ENOTDIR) << "nor is a link to one";
  rule.followLast = false;
  // With followLast off, the folder link is refused with ELOOP even though it leads to a folder.
  EXPECT_EQ(ResolvePath(root, "dl", rule).error, ELOOP);
}

TEST_P(ResolvePathTest, DotDotAfterAProcLinkGoesToTheParentOfWhereItLed) {
  // /proc/self/fd/N/.. is the parent of the folder N is open on, as the kernel reads it.
  WriteBytes(folder / "root" / "status", TextBytes("s"));
  const int fd = open((folder / "root" / "a").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  struct Case {
    std::string path;
    std::string file;
  };
  // Each path goes through the descriptor link, so ".." is taken from root/a. The first path
  // reaches root/status and the second climbs out to outside/g.
  const Case cases[] = {{link + "/../status", "root/status"},
                        {link + "/../../outside/g", "outside/g"},
                        {link + "/b/../b/f", "root/a/b/f"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ResolvedPath resolved = ResolvePath(AT_FDCWD, c.path, {});
    ASSERT_EQ(resolved.error, 0) << std::strerror(resolved.error);
    EXPECT_EQ(IdentityFromStat(resolved.info), IdentityAt(c.file));
  }
  // Closed only after the loop, because every path names this descriptor.
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(BothWays, ResolvePathTest,
                         testing::Values(ResolveMethod::Automatic, ResolveMethod::OneNameAtATime),
                         [](const testing::TestParamInfo<ResolveMethod>& info) {
                           // Gives each instantiation a readable name in place of an index.
                           return info.param == ResolveMethod::Automatic ? std::string("Automatic")
                                                                         : std::string("OneNameAtATime");
                         });

// A seccomp filter older than openat2 answers it with EPERM, as a kernel without it
// answers ENOSYS: either way every name is walked one at a time, and openat2 is asked once.
TEST(ResolvePathFallback, Openat2RefusedAsByAnOldFilterIsAskedOnceThenWalked) {
  for (const int refusal : {EPERM, ENOSYS}) {
    SCOPED_TRACE(std::strerror(refusal));
    RealCallsAfter real;
    // Static, so the lambda can use them without capturing anything; both are reset for each
    // refusal.
    static int asked, error;
    asked = 0;
    error = refusal;
    sys.openat2 = [](int, const char*, struct open_how*, std::size_t) {
      ++asked;
      errno = error;
      return -1;
    };
    // Each round expects exactly one ask, which relies on setting Automatic here to let openat2 be
    // tried again.
    SetResolveMethod(ResolveMethod::Automatic);
    TempFolder folder;
    fs::create_directories(folder / "a" / "b");
    WriteBytes(folder / "a" / "b" / "f", TextBytes("f"));
    // The same path appears twice and one path has "..". If asked stays at 1, no path after the
    // first refusal tried openat2 again.
    for (const std::string name : {"a/b/f", "a/b/../b/f", "a/b/f"}) {
      SCOPED_TRACE(name);
      const ResolvedPath resolved = ResolvePath(AT_FDCWD, Utf8(folder / name), {});
      EXPECT_EQ(resolved.error, 0) << std::strerror(resolved.error);
    }
    EXPECT_EQ(asked, 1);
    // Set again after the round, so the refusal seen here does not carry into the next round or
    // into later tests.
    SetResolveMethod(ResolveMethod::Automatic);
  }
}

}  // namespace
