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

namespace {

// One piece: checked, converted and handed to destination, as mode says.
StreamFailure Pass(std::uint8_t* data, std::int64_t size, DestinationFile* destination, StreamMode mode) {
  if (mode.checkUnchanged && ConversionChangesAnything(data, static_cast<std::size_t>(size)))
    return StreamFailure::Changes;
  if (mode.convert) EnDecodeBuffer(data, static_cast<std::int32_t>(size));
  if (destination && size > 0 && !destination->Write(data, size)) return StreamFailure::Destination;
  return StreamFailure::None;
}

}  // namespace

StreamFailure EnDecodeStream(SourceFile& source, DestinationFile* destination, const StreamStart& start,
                             StreamMode mode) {
  if (start.data) {
    const auto size = static_cast<std::int64_t>(start.size);
    if (const StreamFailure failure = Pass(start.data, size, destination, mode);
        failure != StreamFailure::None || start.atEnd)
      return failure;
  }
  // A file is read in whole pieces (after a start it is a large one), no larger than a
  // pipe written to holds; a pipe or device read passes on what each read brings, as soon
  // as it comes: the programs on either side of a pipe keep working meanwhile.
  const std::int64_t size = source.Size();
  const bool file = size >= 0;
  const std::int64_t pipe = destination ? destination->PipeCapacity() : 0;
  const std::int64_t whole = start.data ? kStreamChunk : StreamPiece(size);
  const std::int64_t piece = pipe > 0 ? std::min(whole, pipe) : whole;
  std::uint8_t* buffer = ProcessBuffer(piece);
  for (;;) {
    const std::int64_t got = file ? source.Read(buffer, piece) : source.ReadAvailable(buffer, piece);
    if (got < 0) return StreamFailure::Source;
    if (got == 0) return StreamFailure::None;
    if (const StreamFailure failure = Pass(buffer, got, destination, mode); failure != StreamFailure::None)
      return failure;
    // A short read of a file is the end of its data (SourceFile::Read), already seen there.
    if (file && got < piece) return StreamFailure::None;
  }
}
