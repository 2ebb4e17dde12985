#include "FileConversion.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "ByteBuffer.h"
#include "EnDecode.h"
#include "FileAccess.h"

namespace {

constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

// Reads a source whose size is not known beforehand (a pipe, a device, a file of the
// system that reads as 0 bytes but has content) to the end of its data, into a buffer
// grown as it fills. Returns the size, or -1 when the data is kMaxSize bytes or more, the
// memory cannot be had, or a read fails.
std::int64_t ReadToEnd(SourceFile& source, ByteBuffer& buffer) {
  std::int64_t capacity = 1 << 16, size = 0;
  if (!buffer.Resize(static_cast<std::size_t>(capacity))) return -1;
  for (;;) {
    const std::int64_t got = source.Read(buffer.Data() + size, capacity - size);
    if (got < 0) return -1;
    size += got;
    if (size < capacity) return size;  // Read stops short only at the end of the data
    if (capacity > kMaxSize) return -1;
    capacity = std::min(capacity * 2, kMaxSize + 1);
    if (!buffer.Resize(static_cast<std::size_t>(capacity))) return -1;
  }
}

ConversionOutcome Convert(const std::string& sourcePath, const std::string& destinationPath) {
  // The whole source in memory, or nothing: a source of 2 GiB or more, or one that cannot
  // be given a buffer or reads short, is not taken in at all.
  SourceFile source;
  if (!source.Open(sourcePath)) return ConversionOutcome::SourceNotOpened;
  if (destinationPath == sourcePath) source.KeepDigest();
  std::int64_t size = source.Size();
  if (size > kMaxSize) return ConversionOutcome::SourceNotOpened;
  ByteBuffer buffer(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  if (!buffer) return ConversionOutcome::SourceNotOpened;
  if (size > 0 && source.Read(buffer.Data(), size) != size) return ConversionOutcome::SourceNotOpened;
  if (size <= 0 && (size = ReadToEnd(source, buffer)) < 0) return ConversionOutcome::SourceNotOpened;
  const auto version = source.Version();
  const auto digest = source.ContentDigest();
  source.Close();

  EnDecodeBuffer(buffer.Data(), static_cast<std::int32_t>(size));

  DestinationFile destination;
  if (!destination.Open(destinationPath)) return ConversionOutcome::DestinationNotOpened;
  // A file converted onto itself is replaced only while it is still what was read: a
  // change by another program meanwhile is left as it is.
  if (version && destinationPath == sourcePath) destination.ExpectUnchanged(*version);
  if (digest && destinationPath == sourcePath) destination.ExpectContent(*digest);
  // Success means the bytes are on disk and in place, not merely handed to the system.
  if (!destination.Reserve(size) || !destination.Write(buffer.Data(), size) || !destination.Commit())
    return ConversionOutcome::ShortWrite;
  return ConversionOutcome::Succeeded;
}

}  // namespace

ConversionOutcome EnDecodeFile(const std::string& source, const std::string& destination) {
  return Convert(source, destination);
}
