// Linux: sync_file_range starts and waits for write-back of a range without the cost of
// a journal commit; posix_fadvise drops the pages once they are clean. Elsewhere the final
// fsync does all the work.
#include <fcntl.h>

#include <cerrno>

#include "SystemCalls.h"
#include "WriteBack.h"

bool WriteBack::Advance(std::intptr_t handle, std::int64_t written, FileError& error) {
#if defined(__linux__)
  const int fd = static_cast<int>(handle);
  // Each piece completed by this write: send it, then finish the one two back.
  for (std::int64_t piece = written_ / kPiece; piece < written / kPiece; ++piece) {
    if (sys.syncFileRange(fd, piece * kPiece, kPiece, SYNC_FILE_RANGE_WRITE) != 0) {
      error = SystemError(errno);
      return false;
    }
    if (piece < 2) continue;
    const off_t old = (piece - 2) * kPiece;
    // Waiting takes the file's write-back error, if any, so it is reported here.
    if (sys.syncFileRange(fd, old, kPiece,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) !=
        0) {
      error = SystemError(errno);
      return false;
    }
    posix_fadvise(fd, old, kPiece, POSIX_FADV_DONTNEED);
  }
#else
  (void)handle;
  (void)error;
#endif
  written_ = written;
  return true;
}
