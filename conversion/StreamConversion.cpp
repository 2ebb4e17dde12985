/*
 * Passes a source through EnDecodeBuffer to a destination in pieces of kStreamChunk bytes through
 * one buffer, so input of unknown size never has to fit in memory.
 */
#include "StreamConversion.h"

#include <new>

#include "ByteBuffer.h"
#include "EnDecode.h"

StreamFailure EnDecodeStream(SourceFile& source, DestinationFile& destination) {
  ByteBuffer buffer(kStreamChunk);
  if (!buffer) throw std::bad_alloc();
  for (;;) {
    const std::int64_t got = source.Read(buffer.Data(), kStreamChunk);
    if (got < 0) return StreamFailure::Source;
    // A read of zero bytes is the end of data; committing the destination is left to the caller.
    if (got == 0) return StreamFailure::None;
    EnDecodeBuffer(buffer.Data(), static_cast<std::int32_t>(got));
    if (!destination.Write(buffer.Data(), got)) return StreamFailure::Destination;
  }
}
