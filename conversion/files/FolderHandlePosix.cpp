// POSIX: a folder held open by its descriptor.
#include <fcntl.h>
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
