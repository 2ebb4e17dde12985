// POSIX: the name opened as a path only (O_PATH), which neither reads it nor waits for a
// pipe's writer, and its device and inode asked of that descriptor.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "NameIdentity.h"
#include "SystemCalls.h"

#if !defined(O_PATH)
#define O_PATH (O_RDONLY | O_NONBLOCK)
#endif

std::optional<FileIdentity> IdentityOfName(const std::string& path, FileError& error) {
  const int fd = sys.openat(AT_FDCWD, path.c_str(), O_PATH | O_CLOEXEC, 0);
  if (fd < 0) {
    // Only these say that no file is there: anything else is not known.
    if (errno != ENOENT && errno != ENOTDIR) error = SystemError(errno);
    return std::nullopt;
  }
  struct stat info;
  const bool asked = sys.fstat(fd, &info) == 0;
  const int why = errno;
  sys.close(fd);
  if (!asked) {
    error = SystemError(why);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return std::nullopt;
  return IdentityFromStat(info);
}
