// Windows has no call that flushes one volume without administrator rights, so each
// file's data is flushed by itself (FlushFileBuffers on its handle). The names need no
// flush here: DestinationFile::PutInPlace returns only once the file it moved into place
// has been flushed under its new name (DestinationCommitWin32.cpp, FlushInPlace), which is what
// brings the move to disk; the flush returned here after the moves has nothing left to do.
#include <windows.h>

#include "FileSystemSync.h"

FileSystemSync::~FileSystemSync() = default;

void FileSystemSync::Add(std::intptr_t handle, std::optional<std::uint64_t>) { handles_.push_back(handle); }

std::function<FileError()> FileSystemSync::Flush() {
  // The files noted since the last flush, still open until their moves, which follow it.
  std::vector<std::intptr_t> handles;
  handles.swap(handles_);
  return [handles]() -> FileError {
    for (const auto handle : handles) {
      HANDLE file = reinterpret_cast<HANDLE>(handle);
      if (GetFileType(file) == FILE_TYPE_DISK && !FlushFileBuffers(file))
        return SystemError(static_cast<int>(GetLastError()));
    }
    return {};
  };
}

std::size_t RaiseFileLimitForBatch() { return 1000; }
