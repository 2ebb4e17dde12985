// Windows has no call that flushes one volume without administrator rights, so each
// file of the batch is flushed by itself; the moves into place write through.
#include <windows.h>

#include "FileSystemSync.h"
#include "WindowsText.h"

FileSystemSync::~FileSystemSync() = default;

void FileSystemSync::Add(std::intptr_t handle, std::optional<std::uint64_t>) { handles_.push_back(handle); }

bool FileSystemSync::SyncData(std::string& error) {
  for (const auto handle : handles_) {
    HANDLE file = reinterpret_cast<HANDLE>(handle);
    if (GetFileType(file) == FILE_TYPE_DISK && !FlushFileBuffers(file)) {
      error = SystemReason(GetLastError());
      return false;
    }
  }
  handles_.clear();  // closed by the moves that follow
  return true;
}

bool FileSystemSync::SyncNames(std::string&) { return true; }

std::size_t BatchFileLimit() { return 1000; }
