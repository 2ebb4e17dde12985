#include "FileConversion.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "EnDecode.h"
#include "FileAccess.h"

namespace {

using Buffer = std::unique_ptr<std::uint8_t[]>;

// The whole source in memory, or nothing: a source that cannot be measured, is 2 GiB or
// more, cannot be given a buffer or reads short is not taken in at all.
bool ReadWhole(const std::string& path, Buffer& buffer, std::int32_t& size) {
  SourceFile source;
  if (!source.Open(path)) return false;
  const std::int64_t measured = source.Size();
  if (measured < 0 || measured > std::numeric_limits<std::int32_t>::max()) return false;
  buffer.reset(new (std::nothrow) std::uint8_t[measured > 0 ? measured : 1]);
  if (!buffer) return false;
  if (source.Read(buffer.get(), measured) != measured) return false;
  size = static_cast<std::int32_t>(measured);
  return true;
}

ConversionOutcome Convert(const std::string& sourcePath, const std::string& destinationPath) {
  Buffer buffer;
  std::int32_t size = 0;
  if (!ReadWhole(sourcePath, buffer, size)) return ConversionOutcome::SourceNotOpened;

  EnDecodeBuffer(buffer.get(), size);

  DestinationFile destination;
  if (!destination.Open(destinationPath)) return ConversionOutcome::DestinationNotOpened;
  // Success means the bytes are on disk and in place, not merely handed to the system.
  if (!destination.Write(buffer.get(), size) || !destination.Commit())
    return ConversionOutcome::ShortWrite;
  return ConversionOutcome::Succeeded;
}

}  // namespace

const char* OutcomeText(ConversionOutcome outcome) {
  switch (outcome) {
    case ConversionOutcome::SourceNotOpened:
      return kSourceNotOpenedText;
    case ConversionOutcome::DestinationNotOpened:
    case ConversionOutcome::ShortWrite:
      return kCannotWriteText;
    case ConversionOutcome::Succeeded:
      return kSucceededText;
  }
  return kCannotWriteText;
}

ConversionOutcome EnDecodeFile(const std::string& source, const std::string& destination,
                               const MessageOperation& showMessage) {
  const ConversionOutcome outcome = Convert(source, destination);
  showMessage(OutcomeText(outcome));
  return outcome;
}
