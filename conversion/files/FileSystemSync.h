// Flushing the file systems that new files lie on, for DurableBatch. One implementation
// per platform (FileSystemSyncPosix.cpp, FileSystemSyncWin32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "FileError.h"

class FileSystemSync {
 public:
  FileSystemSync() = default;
  virtual ~FileSystemSync();
  FileSystemSync(const FileSystemSync&) = delete;
  FileSystemSync& operator=(const FileSystemSync&) = delete;

  // Notes the file system of an open file (a descriptor, or a HANDLE on Windows), whose
  // device (POSIX) the caller may know already.
  virtual void Add(std::intptr_t handle, std::optional<std::uint64_t> device = std::nullopt);
  // A flush of what has been written so far: every file's data and every name given (a
  // rename) on the file systems noted. The flush is returned to be run, on this thread or
  // another, while more files are noted; it returns no error, or why the data cannot be
  // known to be on disk, such as a file noted since the last flush whose file system
  // could not be had. This object must outlive it.
  virtual std::function<FileError()> Flush();

 private:
  std::vector<std::intptr_t> handles_;  // POSIX: one own descriptor per file system
  std::vector<std::uint64_t> devices_;
  FileError error_;
};

// Whether a flush of a whole file system (Flush) reports the write-back errors it meets.
// Linux's syncfs does from 5.8 on; before, it flushes and says nothing, so each file is
// then flushed by itself (fsync), which does tell. Windows flushes each file anyway.
#if defined(_WIN32)
inline bool WholeFlushReportsErrors() { return true; }
#else
bool WholeFlushReportsErrors();
#endif

// Raises the whole process's limit on open files (RLIMIT_NOFILE) from its soft value to its
// hard one, which is harmless for a program that never calls select(), and returns how
// many destinations a batch may then hold open: two batches are open at a time, and each
// destination holds its file and its folder. Windows has no such limit to raise.
std::size_t RaiseFileLimitForBatch();
