// POSIX: a folder held open by its descriptor.
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__)
#include <linux/fs.h>
#endif

#include "FileAccess.h"
#include "SystemCalls.h"

FolderHandle::~FolderHandle() { sys.close(static_cast<int>(handle_)); }

// Asked each time: the flags may be set at any moment.
bool FolderHandle::EntriesFixed(FileError& error) const {
#if defined(__linux__)
  int flags = 0;
  if (sys.getFlags(static_cast<int>(handle_), &flags) == 0)
    return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
  // File systems without these flags fix nothing this way; any other failure leaves it
  // unknown whether a rename in the folder would go through.
  if (errno != ENOTTY && errno != ENOTSUP && errno != EINVAL && errno != ENOSYS)
    error = {FileReason::FolderFlagsUnknown, errno};
#else
  (void)error;
#endif
  return false;
}

bool FolderHandle::HasDefaultAcl(FileError& error) const {
  const ssize_t size = sys.fgetxattr(static_cast<int>(handle_), "system.posix_acl_default", nullptr, 0);
  if (size >= 0) return size > 0;
  // None set, or a file system without ACLs.
  if (errno != ENODATA && errno != ENOTSUP && errno != ENOSYS) error = SystemError(errno);
  return false;
}

SharedFolder OpenFolder(const std::string& path, FileError& error) {
  const int fd = sys.openat(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) {
    error = SystemError(errno);
    return nullptr;
  }
  return std::make_shared<const FolderHandle>(fd);
}
