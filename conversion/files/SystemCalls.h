// POSIX: the system calls of the file layer, reached through one table so that a test can
// replace any of them (to make it fail at a chosen moment) without touching the code that
// calls it. The table holds the real calls (SystemCallsPosix.cpp); code calls them as
// sys.openat(...), never ::openat(...). Each entry keeps the system's contract: -1 (or a
// negative count) with errno on failure.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

struct open_how;  // <linux/openat2.h>
struct statfs;    // <sys/statfs.h>

struct SystemCalls {
  // Opening, closing and looking at files; a path is used as openat(AT_FDCWD, ...).
  int (*openat)(int folder, const char* name, int flags, mode_t mode);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* info);
  int (*fstatat)(int folder, const char* name, struct stat* info, int flags);
  int (*faccessat)(int folder, const char* name, int mode, int flags);
  ssize_t (*readlinkat)(int folder, const char* name, char* buffer, size_t size);
  // openat2 (Linux 5.6): resolves name under the rules in how; ENOSYS where the kernel has
  // no such call.
  int (*openat2)(int folder, const char* name, struct open_how* how, std::size_t size);
  // The file system a file is on (its type, for the rules of /proc).
  int (*fstatfs)(int fd, struct statfs* info);
  // Data.
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* data, size_t count);
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
  int (*syncFileRange)(int fd, off_t offset, off_t count, unsigned flags);
  // The bytes a pipe holds (F_GETPIPE_SZ); EBADF where fd is no pipe.
  int (*pipeSize)(int fd);
  // Access and attributes, always of an open file.
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
  int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
  ssize_t (*flistxattr)(int fd, char* names, size_t size);
  int (*fremovexattr)(int fd, const char* name);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*fchmod)(int fd, mode_t mode);
  // The inode flags (FS_IOC_GETFLAGS: append-only, immutable); ENOTTY where there are none.
  int (*getFlags)(int fd, int* flags);
  // Open-file-description locks (F_OFD_SETLK, F_OFD_GETLK).
  int (*lock)(int fd, int command, struct flock* lock);
  // A new descriptor of the same open file, closed on exec (F_DUPFD_CLOEXEC).
  int (*dup)(int fd);
  // The descriptor's own flags (F_GETFD): EBADF where fd is not open.
  int (*descriptorFlags)(int fd);
  // Listing a folder: fdopendir takes fd over; readdir gives null at the end, or null with
  // errno set on failure.
  DIR* (*fdopendir)(int fd);
  struct dirent* (*readdir)(DIR* folder);
  int (*closedir)(DIR* folder);
  // Names.
  int (*mkdirat)(int folder, const char* name, mode_t mode);
  int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
  int (*unlinkat)(int folder, const char* name, int flags);
  // Flushing.
  int (*fsync)(int fd);
  int (*syncfs)(int fd);
  // The kernel's release ("6.1.0-18-amd64"), as uname gives it; -1 with errno if not.
  int (*kernelRelease)(char* text, size_t size);
};

// The table in use: the real calls unless a test has put others in.
extern SystemCalls sys;
// The real calls, for a test to fall back on.
extern const SystemCalls kRealSystemCalls;
