// Linux: the file system's type from fstatfs. Elsewhere: the coarsest tick.
#include "StampTick.h"

#if defined(__linux__)
#include <sys/statfs.h>

#include "SystemCalls.h"

namespace {

// Local file systems that stamp changes from the kernel's clock to the nanosecond. Not
// network shares (their server's clock), FUSE (its program's), overlays or anything
// unknown; ext2 and ext4 share a type number and differ in the time stamps themselves.
bool StampsFromThisKernel(std::uint32_t type) {
  switch (type) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
      return true;
    default:
      return false;
  }
}

// The change time is the kernel's own stamp (the modification time may be set to any
// value). A file system that keeps whole seconds only (ext2, ext4 with small inodes) shows
// no part of a second there; one that keeps them shows none about once in a billion
// changes, which then costs only a second reading.
bool ShowsPartsOfASecond(const FileVersion& version) { return version.changed % 1'000'000'000 != 0; }

}  // namespace

std::int64_t StampTick(int fd, const FileVersion& version) {
  if (!ShowsPartsOfASecond(version)) return kCoarsestTick;
  struct statfs system;
  if (sys.fstatfs(fd, &system) != 0) return kCoarsestTick;
  return StampsFromThisKernel(static_cast<std::uint32_t>(system.f_type)) ? kLocalTick : kCoarsestTick;
}

#else

std::int64_t StampTick(int, const FileVersion&) { return kCoarsestTick; }

#endif
