#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "FileIdentity.h"
#include "SystemCalls.h"
#include "TemporaryCleanup.h"
#include "TemporaryFile.h"
#include "TemporaryName.h"

namespace {

// Whether /proc is there to name an unnamed file through; without it (a bare chroot) a
// named file is used from the start.
bool ProcMounted() {
  static const bool mounted = sys.faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0;  // once per run
  return mounted;
}

// A lock on the whole file for as long as fd (its open file description) is open: a
// running converter holds it while the file has a name (RemoveLeftover).
bool Lock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return sys.lock(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether a failed O_TMPFILE means only that the file system or kernel lacks it.
bool UnnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

int CreateUnnamed(int folder, mode_t mode) {
#if defined(O_TMPFILE)
  if (!ProcMounted()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return sys.openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
  (void)folder;
  (void)mode;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// A new named temporary file, locked before anything else is done with it.
int CreateNamed(int folder, const std::string& targetName, mode_t mode, std::string& name) {
  int fd = -1;
  MakeUnderTemporaryName(
      targetName, name,
      [&](const std::string& candidate) {
        SignalsHeld held;
        fd =
            sys.openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) return false;
        RegisterTemporary(folder, candidate.c_str());
        Lock(fd);  // where the system has no such locks, a later run keeps the file
        return true;
      },
      [] { return errno == EEXIST; });
  return fd;
}

// Links the unnamed file fd under name in folder. linkat with AT_EMPTY_PATH spares the
// lookup through /proc, but the kernel may allow it only to a process that can search
// every folder (CAP_DAC_READ_SEARCH); once /proc has done what it refused, /proc is used
// for the rest of the run.
bool LinkOpenFile(int fd, int folder, const char* name) {
  static bool emptyPathRefused = false;
  if (!emptyPathRefused) {
    if (sys.linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (sys.linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) != 0) return false;
  emptyPathRefused = true;
  return true;
}

// Whether the file was last written kLeftoverAge ago or longer. A running converter
// writes its temporary file from start to end and renames it soon after, so it is never
// that old; the age is what tells where the lock does not reach (another mount of the
// files through FUSE). A time ahead of the clock (another machine's) counts as recent.
bool UnwrittenForLong(const struct stat& info) {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  return info.st_mtim.tv_sec <= now.tv_sec - kLeftoverAge.count();
}

}  // namespace

int CreateTemporary(int folder, const std::string& targetName, mode_t mode, mode_t namedMode, bool& unnamed,
                    std::string& name) {
  int fd = CreateUnnamed(folder, mode);
  unnamed = fd >= 0;
  if (fd < 0 && UnnamedUnsupported(errno)) fd = CreateNamed(folder, targetName, namedMode, name);
  return fd;
}

bool LinkNewFile(int fd, int folder, const std::string& name) {
  return LinkOpenFile(fd, folder, name.c_str());
}

bool NameTemporary(int fd, int folder, const std::string& targetName, std::string& name) {
  if (!Lock(fd) && errno != EINVAL && errno != ENOLCK) return false;
  return MakeUnderTemporaryName(
      targetName, name,
      [&](const std::string& candidate) {
        SignalsHeld held;
        if (!LinkOpenFile(fd, folder, candidate.c_str())) return false;
        RegisterTemporary(folder, candidate.c_str());
        return true;
      },
      [] { return errno == EEXIST; });
}

bool RemoveLeftover(int folder, const std::string& name) {
  // Only a regular file is opened: opening a device can have effects of its own.
  struct stat opened, now;
  if (sys.fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(now.st_mode))
    return false;
  const int fd = sys.openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // Unlocked and long unwritten means that no converter holds it. The name is removed
  // only while it still names the file looked at.
  const bool leftover = sys.fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && UnwrittenForLong(opened) &&
                        sys.lock(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK &&
                        sys.fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                        IdentityFromStat(now) == IdentityFromStat(opened);
  const bool removed = leftover && sys.unlinkat(folder, name.c_str(), 0) == 0;
  sys.close(fd);
  return removed;
}
