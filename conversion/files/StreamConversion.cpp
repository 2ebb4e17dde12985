#include "StreamConversion.h"

#include <algorithm>

#include "ByteBuffer.h"
#include "EnDecode.h"

namespace {

// The smallest piece: reads of less gain nothing, and most text files fit in one.
constexpr std::int64_t kSmallestPiece = std::int64_t{64} << 10;

}  // namespace

std::int64_t StreamPiece(std::int64_t sourceSize) {
  // A file's size is known and a piece one byte longer takes it whole; a pipe's is not.
  if (sourceSize < 0 || sourceSize >= kStreamChunk) return kStreamChunk;
  const std::int64_t rounded = (sourceSize + kSmallestPiece) / kSmallestPiece * kSmallestPiece;
  return std::min<std::int64_t>(rounded, kStreamChunk);
}

StreamFailure EnDecodeStream(SourceFile& source, DestinationFile& destination) {
  const std::int64_t piece = StreamPiece(source.Size());
  std::uint8_t* buffer = ProcessBuffer(piece);
  for (;;) {
    const std::int64_t got = source.Read(buffer, piece);
    if (got < 0) return StreamFailure::Source;
    if (got == 0) return StreamFailure::None;
    EnDecodeBuffer(buffer, static_cast<std::int32_t>(got));
    if (!destination.Write(buffer, got)) return StreamFailure::Destination;
    // A short read is the end of the data (SourceFile::Read), already seen there.
    if (got < piece) return StreamFailure::None;
  }
}
