// Probes of the file layer made to fail through the table of system calls (SystemCalls.h):
// a file system that has no such thing (inode flags) has none, a name that is not
// there is missing, and any other failure is an error value that refuses the file, never
// "none", "not a link" or "not a regular file".
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "FileAccess.h"
#include "FileErrorOutput.h"
#include "RealCallsAfter.h"
#include "SystemCalls.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

int failWith = 0;  // the errno that the failing calls below set

int FailingGetFlags(int, int*) {
  errno = failWith;
  return -1;
}

// fstat as the system makes it, except call number failAt (from 1), which
// fails with failWith.
int calls = 0, failAt = 0;

int FstatFailingOnce(int fd, struct stat* info) {
  if (++calls == failAt) {
    errno = failWith;
    return -1;
  }
  return kRealSystemCalls.fstat(fd, info);
}

struct Failed {
  int error;
  bool refused;  // an error value, rather than "none"
};

TEST(FolderHandlePosix, AFailedFlagsQueryIsAnErrorWhereTheFlagsExist) {
  TempFolder folder;
  const int fd = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const SharedFolder open = std::make_shared<const FolderHandle>(fd);
  RealCallsAfter restore;
  sys.getFlags = FailingGetFlags;
  for (const Failed c : {Failed{ENOTTY, false},
                         {ENOTSUP, false},
                         {EINVAL, false},
                         {ENOSYS, false},
                         {EIO, true},
                         {ENOMEM, true},
                         {EACCES, true}}) {
    SCOPED_TRACE(c.error);
    failWith = c.error;
    FileError flags;
    EXPECT_FALSE(open->EntriesFixed(flags));
    EXPECT_EQ(flags, c.refused ? FileError(FileReason::FolderFlagsUnknown, c.error) : FileError());
  }
}

TEST(FolderHandlePosix, ADestinationWhoseFolderFlagsCannotBeReadIsLeftAsItWas) {
  TempFolder folder;
  WriteBytes(folder / "f", TextBytes("old"));
  RealCallsAfter restore;
  sys.getFlags = FailingGetFlags;
  failWith = EIO;
  DestinationFile destination;
  EXPECT_FALSE(destination.Open(Utf8(folder / "f")));
  EXPECT_EQ(destination.Error(), (FileError{FileReason::FolderFlagsUnknown, EIO})) << destination.Error();
  EXPECT_EQ(ReadBytes(folder / "f"), TextBytes("old"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"f"});
}

TEST(DestinationFilePosix, ALinkInTheWayThatCannotBeLookedAtIsAFailure) {
  // Open finds the link (a first look at the name), opens it without following it and
  // looks at what it opened, reads it, then opens and looks at what it names. A look
  // that fails is no sign that a name is the last one, nor that it is missing.
  for (const int call : {1, 2, 3}) {
    SCOPED_TRACE(call);
    TempFolder folder;
    WriteBytes(folder / "target", TextBytes("old"));
    std::filesystem::create_symlink("target", folder / "link");
    RealCallsAfter restore;
    sys.fstat = FstatFailingOnce;
    calls = 0, failAt = call, failWith = EIO;
    DestinationFile destination;
    EXPECT_FALSE(destination.Open(Utf8(folder / "link")));
    EXPECT_EQ(destination.Error(), SystemError(EIO)) << destination.Error();
    EXPECT_EQ(ReadBytes(folder / "target"), TextBytes("old"));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link", "target"}));
  }
}

TEST(DestinationFilePosix, ADeviceThatCannotBeLookedAtBeforeItsFlushIsAFailure) {
  // A destination that is no regular file is written directly and flushed only if it
  // is a regular file after all: a look at it that fails cannot tell.
  DestinationFile destination;
  ASSERT_TRUE(destination.Open("/dev/null")) << destination.Error();
  ASSERT_TRUE(destination.Write(reinterpret_cast<const std::uint8_t*>("x"), 1)) << destination.Error();
  RealCallsAfter restore;
  sys.fstat = FstatFailingOnce;
  calls = 0, failAt = 1, failWith = EIO;
  EXPECT_FALSE(destination.FlushData());
  EXPECT_EQ(destination.Error(), SystemError(EIO)) << destination.Error();
}

}  // namespace
