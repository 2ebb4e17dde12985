// The real system calls behind SystemCalls.h.
#include <stdio.h>  // renameat
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#if defined(__linux__)
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#endif

#include "SystemCalls.h"

namespace {

// Off Linux this returns ENOTTY, which the table's contract reads as a file with no inode flags.
int GetFlags(int fd, int* flags) {
#if defined(__linux__)
  return ioctl(fd, FS_IOC_GETFLAGS, flags);
#else
  (void)fd;
  (void)flags;
  errno = ENOTTY;
  return -1;
#endif
}

// The call is made by number through syscall. Where the headers know no such number, it gives the
// same ENOSYS a kernel without the call gives.
int Openat2(int folder, const char* name, struct open_how* how, std::size_t size) {
#if defined(__linux__) && defined(SYS_openat2)
  return static_cast<int>(syscall(SYS_openat2, folder, name, how, size));
#else
  (void)folder, (void)name, (void)how, (void)size;
  errno = ENOSYS;
  return -1;
#endif
}

// Off Linux this gives EOPNOTSUPP: no space is reserved, and the caller sees the failure.
int Fallocate(int fd, int mode, off_t offset, off_t length) {
#if defined(__linux__)
  return ::fallocate(fd, mode, offset, length);
#else
  (void)fd, (void)mode, (void)offset, (void)length;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Off Linux this flush hint is skipped and reports success.
int SyncFileRange(int fd, off_t offset, off_t count, unsigned flags) {
#if defined(__linux__)
  return ::sync_file_range(fd, offset, count, flags);
#else
  (void)fd, (void)offset, (void)count, (void)flags;
  return 0;
#endif
}

// F_GETPIPE_SZ gives the pipe's capacity in bytes. Where it is not defined, the result is ENOSYS.
int PipeSize(int fd) {
#if defined(F_GETPIPE_SZ)
  return ::fcntl(fd, F_GETPIPE_SZ);
#else
  (void)fd;
  errno = ENOSYS;
  return -1;
#endif
}

// Off Linux every file system is flushed, and the result is always success.
int SyncFs(int fd) {
#if defined(__linux__)
  return ::syncfs(fd);
#else
  (void)fd;
  sync();  // no per-file-system flush here, and no error from it
  return 0;
#endif
}

int KernelRelease(char* text, size_t size) {
  utsname names{};
  if (uname(&names) != 0) return -1;
  // With no room even for the terminating null, the result is ERANGE. Otherwise snprintf cuts a
  // longer release to size-1 bytes and terminates it.
  if (size == 0) {
    errno = ERANGE;
    return -1;
  }
  std::snprintf(text, size, "%s", names.release);
  return 0;
}

}  // namespace

// Lambdas without captures convert to the function pointers. openat and fcntl take variable
// arguments, so each is wrapped in a fixed signature.
const SystemCalls kRealSystemCalls = {
    .openat = [](int folder, const char* name, int flags,
                 mode_t mode) { return ::openat(folder, name, flags, mode); },
    .close = ::close,
    .fstat = ::fstat,
    .fstatat = ::fstatat,
    .faccessat = ::faccessat,
    .readlinkat = ::readlinkat,
    .openat2 = Openat2,
    .fstatfs = ::fstatfs,
    .read = ::read,
    .write = ::write,
    .fallocate = Fallocate,
    .syncFileRange = SyncFileRange,
    .pipeSize = PipeSize,
    .fgetxattr = ::fgetxattr,
    .fsetxattr = ::fsetxattr,
    .flistxattr = ::flistxattr,
    .fremovexattr = ::fremovexattr,
    .fchown = ::fchown,
    .fchmod = ::fchmod,
    .getFlags = GetFlags,
    .lock = [](int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); },
    .dup = [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); },
    .descriptorFlags = [](int fd) { return ::fcntl(fd, F_GETFD); },
    .fdopendir = ::fdopendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
    .mkdirat = ::mkdirat,
    .linkat = ::linkat,
    .renameat = ::renameat,
    .unlinkat = ::unlinkat,
    .fsync = ::fsync,
    .syncfs = SyncFs,
    .kernelRelease = KernelRelease,
};

// This is a copy, so a test can replace one entry and later restore it from kRealSystemCalls.
SystemCalls sys = kRealSystemCalls;
