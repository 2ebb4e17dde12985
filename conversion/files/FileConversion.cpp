#include "FileConversion.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "ByteBuffer.h"
#include "EnDecode.h"
#include "FileAccess.h"
#include "NameIdentity.h"

namespace {

constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

// Reads a source whose size is not known beforehand (a pipe, a device, a file of the
// system that reads as 0 bytes but has content) to the end of its data, into a buffer
// grown as it fills. Returns the size, or -1 with why in error when the data is kMaxSize
// bytes or more, the memory cannot be had, or a read fails.
std::int64_t ReadToEnd(SourceFile& source, ByteBuffer& buffer, FileError& error) {
  std::int64_t capacity = 1 << 16, size = 0;
  for (;;) {
    if (!buffer.Resize(static_cast<std::size_t>(capacity))) return error = {FileReason::NoMemory}, -1;
    const std::int64_t got = source.Read(buffer.Data() + size, capacity - size);
    if (got < 0) return error = source.Error(), -1;
    size += got;
    if (size < capacity) return size;  // Read stops short only at the end of the data
    if (capacity > kMaxSize) return error = {FileReason::TooLarge}, -1;
    capacity = std::min(capacity * 2, kMaxSize + 1);
  }
}

// The whole source in memory, or nothing: a source of 2 GiB or more, or one that cannot
// be given a buffer or reads short, is not taken in at all. Its size, or -1 with why in
// error.
std::int64_t ReadWhole(SourceFile& source, ByteBuffer& buffer, FileError& error) {
  const std::int64_t size = source.Size();
  if (size > kMaxSize) return error = {FileReason::TooLarge}, -1;
  if (size <= 0) return ReadToEnd(source, buffer, error);
  if (!buffer.Resize(static_cast<std::size_t>(size))) return error = {FileReason::NoMemory}, -1;
  const std::int64_t got = source.Read(buffer.Data(), size);
  if (got == size) return size;
  // Fewer bytes than it had when it was opened: cut meanwhile.
  error = got < 0 ? source.Error() : FileError{FileReason::Changed};
  return -1;
}

// Whether destination leads to the very file that the source was opened as, whatever
// its spelling: the identity of the file the name leads to now against the source's.
// False with why in error where that cannot be told.
bool IsSourceFile(const std::optional<FileVersion>& source, const std::string& destination,
                  FileError& error) {
  return source && IdentityOfName(destination, error) == source->identity;
}

}  // namespace

const char* OutcomeText(ConversionOutcome outcome) {
  switch (outcome) {
    case ConversionOutcome::SourceNotOpened:
      return kSourceNotOpenedText;
    case ConversionOutcome::DestinationNotOpened:
      return kDestinationNotOpenedText;
    case ConversionOutcome::ShortWrite:
      return kShortWriteText;
    case ConversionOutcome::Succeeded:
      return kSucceededText;
  }
  return kShortWriteText;
}

ConversionResult ConvertWholeFile(const std::string& sourcePath, const std::string& destinationPath) {
  using enum ConversionOutcome;
  SourceFile source;
  if (!source.Open(sourcePath)) return {SourceNotOpened, source.Error()};
  const auto version = source.Version();
  // Asked before the first read: a file converted onto itself keeps the digest of what
  // was read, where its time stamps might not show a change meanwhile.
  FileError untold;
  const bool pickedTwice = IsSourceFile(version, destinationPath, untold);
  if (pickedTwice) source.KeepDigest();
  ByteBuffer buffer(0);
  FileError unread;
  const std::int64_t size = ReadWhole(source, buffer, unread);
  if (size < 0) return {SourceNotOpened, unread};
  const auto digest = source.ContentDigest();
  source.Close();

  EnDecodeBuffer(buffer.Data(), static_cast<std::int32_t>(size));

  if (untold) return {DestinationNotOpened, untold};
  DestinationFile destination;
  if (!destination.Open(destinationPath)) return {DestinationNotOpened, destination.Error()};
  // A file converted onto itself is replaced only while it is still what was read: a
  // change by another program meanwhile is left as it is. The name is asked again, as it
  // may lead elsewhere by now; either answer makes it in place.
  const bool inPlace = pickedTwice || IsSourceFile(version, destinationPath, untold);
  if (untold) return {DestinationNotOpened, untold};
  if (inPlace && version) destination.ExpectUnchanged(*version);
  if (inPlace && digest) destination.ExpectContent(*digest);
  // Success means the bytes are on disk and in place, not merely handed to the system.
  if (!destination.Reserve(size) || !destination.Write(buffer.Data(), size) || !destination.Commit())
    return {ShortWrite, destination.Error()};
  return {Succeeded, {}};
}

ConversionOutcome EnDecodeFile(const std::string& source, const std::string& destination,
                               const MessageOperation& showMessage) {
  const ConversionOutcome outcome = ConvertWholeFile(source, destination).outcome;
  showMessage(OutcomeText(outcome));
  return outcome;
}
