// Keeps a large file's new content from piling up in the system's file cache while it is
// written. Without it, writing a 1 GiB file needs 1 GiB of fresh cache pages before the
// final flush, and pages the system has just handed back are slow to have again. With it,
// the file is written in pieces: each piece is sent to disk as soon as it is complete, and
// the piece two back is waited for and dropped from the cache, so at most about three
// pieces are in the cache at any time and the disk works while the next piece is made.
// The final flush (fsync) then has little left to do. One implementation per platform
// (WriteBackPosix.cpp, WriteBackWin32.cpp).
#pragma once

#include <cstdint>

#include "FileError.h"

class WriteBack {
 public:
  // The size of one piece: large enough that the disk sees long writes, small enough that
  // three of them are nothing to the cache.
  static constexpr std::int64_t kPiece = std::int64_t{8} << 20;

  // Bytes up to this offset may still be written without reaching the next piece's end.
  std::int64_t PieceEnd() const { return (written_ / kPiece + 1) * kPiece; }

  // Tells that the file behind handle (a file descriptor, or a HANDLE on Windows) now has
  // its first written bytes written. Returns false with why in error when sending a piece
  // to disk fails: that failure would not be seen again by the final flush.
  bool Advance(std::intptr_t handle, std::int64_t written, FileError& error);

 private:
  std::int64_t written_ = 0;
};
