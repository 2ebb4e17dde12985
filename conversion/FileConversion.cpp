#include "FileConversion.h"

#include <cstdint>
#include <limits>

#include "ByteBuffer.h"
#include "EnDecode.h"
#include "FileAccess.h"

namespace {

ConversionOutcome Convert(const std::string& sourcePath, const std::string& destinationPath) {
  // The whole source in memory, or nothing: a source that cannot be measured, is 2 GiB or
  // more, cannot be given a buffer or reads short is not taken in at all.
  SourceFile source;
  if (!source.Open(sourcePath)) return ConversionOutcome::SourceNotOpened;
  const std::int64_t size = source.Size();
  if (size < 0 || size > std::numeric_limits<std::int32_t>::max()) return ConversionOutcome::SourceNotOpened;
  ByteBuffer buffer(static_cast<std::size_t>(size));
  if (!buffer || source.Read(buffer.Data(), size) != size) return ConversionOutcome::SourceNotOpened;
  source.Close();

  EnDecodeBuffer(buffer.Data(), static_cast<std::int32_t>(size));

  DestinationFile destination;
  if (!destination.Open(destinationPath)) return ConversionOutcome::DestinationNotOpened;
  // Success means the bytes are on disk and in place, not merely handed to the system.
  if (!destination.Reserve(size) || !destination.Write(buffer.Data(), size) || !destination.Commit())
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
