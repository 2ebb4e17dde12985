// POSIX: a folder held open by its descriptor.
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <linux/fs.h>
#endif

#include "FileAccess.h"
#include "SystemCalls.h"

FolderHandle::~FolderHandle() { sys.close(static_cast<int>(handle_)); }

// Asked each time: the flags may be set at any moment.
bool FolderHandle::EntriesFixed() const {
#if defined(__linux__)
  // File systems without these flags (ENOTTY) fix nothing this way.
  int flags = 0;
  if (sys.getFlags(static_cast<int>(handle_), &flags) == 0)
    return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#endif
  return false;
}

bool FolderHandle::HasDefaultAcl() const {
  return sys.fgetxattr(static_cast<int>(handle_), "system.posix_acl_default", nullptr, 0) > 0;
}

SharedFolder OpenFolder(const std::string& path, std::string& error) {
  const int fd = sys.openat(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::make_shared<const FolderHandle>(fd);
}
