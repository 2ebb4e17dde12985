// What a folder held open says about itself, asked through the table of system calls
// (SystemCalls.h) with the call failing: a file system that has no such flags or ACLs has
// none, and any other failure is an error value that refuses the file, never "none".
#include <gtest/gtest.h>

#include <cerrno>

#include "FileAccess.h"
#include "FileErrorOutput.h"
#include "SystemCalls.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

int failWith = 0;  // the errno that the failing calls below set

int FailingGetFlags(int, int*) {
  errno = failWith;
  return -1;
}

ssize_t FailingGetXattr(int, const char*, void*, size_t) {
  errno = failWith;
  return -1;
}

// Puts the real calls back whatever a test put in.
struct RealCallsAfter {
  ~RealCallsAfter() { sys = kRealSystemCalls; }
};

struct Failed {
  int error;
  bool refused;  // an error value, rather than "none"
};

TEST(FolderHandlePosix, AFailedFlagsQueryIsAnErrorWhereTheFlagsExist) {
  TempFolder folder;
  FileError error;
  const SharedFolder open = OpenFolder(Utf8(folder.Path()), error);
  ASSERT_TRUE(open) << error;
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

TEST(FolderHandlePosix, AFailedDefaultAclQueryIsAnErrorWhereAclsExist) {
  TempFolder folder;
  FileError error;
  const SharedFolder open = OpenFolder(Utf8(folder.Path()), error);
  ASSERT_TRUE(open) << error;
  RealCallsAfter restore;
  sys.fgetxattr = FailingGetXattr;
  for (const Failed c :
       {Failed{ENODATA, false}, {ENOTSUP, false}, {ENOSYS, false}, {EIO, true}, {EACCES, true}}) {
    SCOPED_TRACE(c.error);
    failWith = c.error;
    FileError acl;
    EXPECT_FALSE(open->HasDefaultAcl(acl));
    EXPECT_EQ(acl, c.refused ? SystemError(c.error) : FileError{});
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

}  // namespace
