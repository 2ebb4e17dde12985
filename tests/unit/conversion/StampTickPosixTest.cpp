// The tick within which a file's time stamps may not tell two changes apart: a tenth of a
// second only on a local file system of this kernel whose change time shows parts of a
// second, two seconds for any other, for one whose type cannot be read, and for stamps of
// whole seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

#include "StampTick.h"
#include "SystemCalls.h"

namespace {

long reportedType = 0;  // the type the stand-in below reports
int fstatfsCalls = 0;

int FstatfsOfType(int fd, struct statfs* info) {
  ++fstatfsCalls;
  if (reportedType == -1) {
    errno = EIO;
    return -1;
  }
  const int result = kRealSystemCalls.fstatfs(fd, info);
  info->f_type = reportedType;
  return result;
}

class StampTickPosix : public ::testing::Test {
 protected:
  void SetUp() override {
    sys.fstatfs = FstatfsOfType;
    fstatfsCalls = 0;
  }
  void TearDown() override {
    sys = kRealSystemCalls;
    if (fd_ >= 0) close(fd_);
  }
  int Fd() {
    if (fd_ < 0) fd_ = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd_;
  }
  int fd_ = -1;
};

FileVersion ChangedAt(std::int64_t nanoseconds) {
  FileVersion version;
  version.changed = nanoseconds;
  version.modified = 1'000'000'000;  // whole seconds, as a copy with kept times has
  return version;
}

TEST_F(StampTickPosix, OnlyLocalFileSystemsOfThisKernelHaveTheShortTick) {
  struct Case {
    const char* name;
    long type;
    std::int64_t tick;
  };
  const Case cases[] = {
      {"ext4", EXT4_SUPER_MAGIC, kLocalTick},
      {"xfs", XFS_SUPER_MAGIC, kLocalTick},
      {"btrfs", BTRFS_SUPER_MAGIC, kLocalTick},
      {"tmpfs", TMPFS_MAGIC, kLocalTick},
      {"f2fs", F2FS_SUPER_MAGIC, kLocalTick},
      {"nfs", NFS_SUPER_MAGIC, kCoarsestTick},
      {"smb2", SMB2_SUPER_MAGIC, kCoarsestTick},
      {"cifs", CIFS_SUPER_MAGIC, kCoarsestTick},
      {"fuse", FUSE_SUPER_MAGIC, kCoarsestTick},
      {"overlay", OVERLAYFS_SUPER_MAGIC, kCoarsestTick},
      {"msdos", MSDOS_SUPER_MAGIC, kCoarsestTick},
      {"type unreadable", -1, kCoarsestTick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reportedType = c.type;
    EXPECT_EQ(StampTick(Fd(), ChangedAt(1'765'000'000'123'456'789)), c.tick);
  }
}

TEST_F(StampTickPosix, WholeSecondChangeTimesHaveTheCoarsestTickWithoutAsking) {
  reportedType = EXT4_SUPER_MAGIC;  // ext2 and ext4 with small inodes share its type
  EXPECT_EQ(StampTick(Fd(), ChangedAt(1'765'000'000'000'000'000)), kCoarsestTick);
  EXPECT_EQ(fstatfsCalls, 0);
}

}  // namespace
