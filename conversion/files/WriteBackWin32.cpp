// Windows has no call that writes back part of a file. Flushing the whole file once a
// piece is complete keeps the dirty data in the cache manager's hands to about one piece;
// the pieces already flushed cost FlushFileBuffers nothing.
#include <windows.h>

#include "WriteBack.h"

bool WriteBack::Advance(std::intptr_t handle, std::int64_t written, FileError& error) {
  if (written / kPiece > written_ / kPiece && !FlushFileBuffers(reinterpret_cast<HANDLE>(handle))) {
    error = SystemError(static_cast<int>(GetLastError()));
    return false;
  }
  written_ = written;
  return true;
}
