// File conversion behaviour that depends on POSIX: permissions, links, devices, limits.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "FileConversion.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

void Ignore(const std::string&) {}

// Runs a conversion in a child process after prepare() and returns its outcome, so that
// limits and identities set by prepare() do not touch the test process.
ConversionOutcome ConvertInChild(const fs::path& source, const fs::path& destination,
                                 const std::function<void()>& prepare) {
  const pid_t child = fork();
  if (child == 0) {
    prepare();
    _exit(static_cast<int>(EnDecodeFile(source, destination, Ignore)));
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "the child did not exit normally";
  return static_cast<ConversionOutcome>(WEXITSTATUS(status));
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
  EXPECT_EQ(EnDecodeFile(folder / "in", folder / "out", Ignore), ConversionOutcome::Succeeded);
  EXPECT_EQ(Mode(folder / "out"), 0640u);
}

TEST_F(FileConversionPosix, NewDestinationGetsTheUsualPermissions) {
  WriteBytes(folder / "in", TextBytes("abc"));
  const mode_t old = umask(022);
  EXPECT_EQ(EnDecodeFile(folder / "in", folder / "out", Ignore), ConversionOutcome::Succeeded);
  umask(old);
  EXPECT_EQ(Mode(folder / "out"), 0644u);
}

TEST_F(FileConversionPosix, SymbolicLinkDestinationReplacesItsTarget) {
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "target", TextBytes("old"));
  fs::create_symlink("target", folder / "link");
  EXPECT_EQ(EnDecodeFile(folder / "in", folder / "link", Ignore), ConversionOutcome::Succeeded);
  EXPECT_TRUE(fs::is_symlink(folder / "link"));
  EXPECT_EQ(ReadBytes(folder / "target"), TextBytes("zyx"));
}

TEST_F(FileConversionPosix, DeviceDestinationIsWrittenDirectly) {
  WriteBytes(folder / "in", TextBytes("abc"));
  EXPECT_EQ(EnDecodeFile(folder / "in", "/dev/null", Ignore), ConversionOutcome::Succeeded);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FileConversionPosix, SourceOf2GiBOrMoreIsNotTakenIn) {
  // A sparse file: no disk space is used.
  const fs::path big = folder / "big";
  WriteBytes(big, {});
  fs::resize_file(big, std::uint64_t{1} << 31);
  WriteBytes(folder / "out", TextBytes("old"));
  EXPECT_EQ(EnDecodeFile(big, folder / "out", Ignore), ConversionOutcome::SourceNotOpened);
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("old"));
}

TEST_F(FileConversionPosix, SourceWithoutASizeIsNotTakenIn) {
  WriteBytes(folder / "out", TextBytes("old"));
  EXPECT_EQ(EnDecodeFile("/dev/zero", folder / "out", Ignore), ConversionOutcome::SourceNotOpened);
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("old"));
}

}  // namespace
