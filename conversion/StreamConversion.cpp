#include "StreamConversion.h"

#include <memory>

#include "EnDecode.h"

StreamFailure EnDecodeStream(SourceFile& source, DestinationFile& destination) {
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kStreamChunk);
  for (;;) {
    const std::int64_t got = source.Read(buffer.get(), kStreamChunk);
    if (got < 0) return StreamFailure::Source;
    if (got == 0) return StreamFailure::None;
    EnDecodeBuffer(buffer.get(), static_cast<std::int32_t>(got));
    if (!destination.Write(buffer.get(), got)) return StreamFailure::Destination;
  }
}
