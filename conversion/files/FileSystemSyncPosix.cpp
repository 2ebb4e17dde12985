// Linux: syncfs flushes one whole file system, and since Linux 5.8 reports any write-back
// error on it since the descriptor was opened (before, DurableBatch flushes each file).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "FileSystemSync.h"
#include "SystemCalls.h"

FileSystemSync::~FileSystemSync() {
  for (const auto handle : handles_) sys.close(static_cast<int>(handle));
}

void FileSystemSync::Add(std::intptr_t handle, std::optional<std::uint64_t> knownDevice) {
  struct stat info;
  if (!knownDevice && sys.fstat(static_cast<int>(handle), &info) != 0) {
    error_ = SystemError(errno);
    return;
  }
  const auto device = knownDevice ? *knownDevice : static_cast<std::uint64_t>(info.st_dev);
  if (std::find(devices_.begin(), devices_.end(), device) != devices_.end()) return;
  // A descriptor of our own, which stays open after the file's own is closed by the
  // rename, for the second flush.
  const int own = sys.dup(static_cast<int>(handle));
  if (own < 0) {
    error_ = SystemError(errno);
    return;
  }
  devices_.push_back(device);
  handles_.push_back(own);
}

std::function<FileError()> FileSystemSync::Flush() {
  // The descriptors as they are now: they stay open as long as this object, and files
  // noted later are on the same file systems or wait for the next flush. A file whose
  // file system could not be noted fails this flush only.
  const FileError error = std::move(error_);
  error_ = {};
  return [handles = handles_, error]() -> FileError {
    if (error) return error;
    for (const auto handle : handles)
      if (sys.syncfs(static_cast<int>(handle)) != 0) return SystemError(errno);
    return {};
  };
}

bool WholeFlushReportsErrors() {
  char release[256];
  if (sys.kernelRelease(release, sizeof release) != 0) return false;  // unknown: the safe way
  int major = 0, minor = 0;
  if (std::sscanf(release, "%d.%d", &major, &minor) != 2) return false;
  return major > 5 || (major == 5 && minor >= 8);
}

std::size_t RaiseFileLimitForBatch() {
  constexpr std::size_t kMost = 2048, kKeptFree = 64;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return 1;
  // The usual soft limit of 1024 is kept only for programs that use select(), which this
  // one does not; the hard limit is the system's real bound.
  if (files.rlim_cur != files.rlim_max) {
    rlimit raised{files.rlim_max, files.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
  }
  if (files.rlim_cur == RLIM_INFINITY) return kMost;
  const auto limit = static_cast<std::size_t>(files.rlim_cur);
  // Two batches, each destination with two descriptors, and one more per file system.
  return std::clamp<std::size_t>(limit > kKeptFree ? (limit - kKeptFree) / 5 : 1, 1, kMost);
}
