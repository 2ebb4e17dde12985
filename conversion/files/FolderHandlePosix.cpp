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

bool FolderHandle::EntriesFixed() const {
  if (!entriesFixed_) {
    entriesFixed_ = false;
#if defined(__linux__)
    // File systems without these flags (ENOTTY) fix nothing this way.
    int flags = 0;
    if (sys.getFlags(static_cast<int>(handle_), &flags) == 0)
      entriesFixed_ = (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#endif
  }
  return *entriesFixed_;
}

bool FolderHandle::HasDefaultAcl() const {
  if (!defaultAcl_)
    defaultAcl_ = sys.fgetxattr(static_cast<int>(handle_), "system.posix_acl_default", nullptr, 0) > 0;
  return *defaultAcl_;
}

SharedFolder OpenFolder(const std::string& path, std::string& error) {
  const int fd = sys.openat(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::make_shared<const FolderHandle>(fd);
}
