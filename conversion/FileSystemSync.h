// Flushing the file systems that a batch of new files lies on, for DurableBatch. One
// implementation per platform (FileSystemSyncPosix.cpp, FileSystemSyncWin32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FileSystemSync {
 public:
  FileSystemSync() = default;
  ~FileSystemSync();
  FileSystemSync(const FileSystemSync&) = delete;
  FileSystemSync& operator=(const FileSystemSync&) = delete;

  // Notes the file system of an open file (a descriptor, or a HANDLE on Windows), whose
  // device (POSIX) the caller may know already.
  void Add(std::intptr_t handle, std::optional<std::uint64_t> device = std::nullopt);
  // Brings every noted file's written data to disk. False with the system's reason when
  // that cannot be known to have happened.
  bool SyncData(std::string& error);
  // Brings the names given since SyncData (renames) to disk.
  bool SyncNames(std::string& error);

 private:
  std::vector<std::intptr_t> handles_;  // POSIX: one own descriptor per file system
  std::vector<std::uint64_t> devices_;
  std::string error_;
};

// How many destinations a batch may hold open at once, within the process's limit on
// open files (each holds the file and its folder).
std::size_t BatchFileLimit();
