// Converting a byte stream of any length in fixed-size chunks: the work behind the
// command-line converter. Memory stays at one chunk whatever the length, so files of
// 2 GiB and more and endless pipes are converted alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FileAccess.h"

// The size of one chunk: one 2 MiB huge page (see ByteBuffer), into which the system
// copies a cached file about twice as fast as into ordinary 4 KiB pages; memory stays a
// few MiB. Measured against pieces of 64 KiB to 1 MiB, which stay in the L2 cache, a
// stream from a file costs least system time in 2 MiB reads (a file to /dev/null, 1 GiB:
// 212 ms against 224-280 ms); the writes are smaller (DestinationFile::Write).
inline constexpr std::int32_t kStreamChunk = 1 << 21;

// The piece a source of sourceSize bytes (-1: unknown) is read in: a whole chunk for a
// stream or a large file, and for a small file a multiple of 64 KiB that takes it in one
// read, so that a 4 KiB file never costs a fresh 2 MiB page.
std::int64_t StreamPiece(std::int64_t sourceSize);

// Why a streamed conversion stopped short: which end failed (its Error() holds the reason),
// or, when the rest was to be checked, a byte that converting would change.
enum class StreamFailure { None, Source, Destination, Changes };

// Bytes already read from the start of a source (to decide its state), which a stream
// takes first. They must lie at the start of the process buffer (ProcessBuffer), which
// the rest then passes through.
struct StreamStart {
  std::uint8_t* data = nullptr;  // null: nothing read yet
  std::size_t size = 0;
  bool atEnd = false;  // they are all the source holds
};

// What a stream does with the bytes: convert them (or pass them as they are), and check
// that converting would change none of them (the start changed nothing, and cannot speak
// for the rest).
struct StreamMode {
  bool convert = true;
  bool checkUnchanged = false;
};

// Reads source to its end (after start, if given), substitutes every byte (as mode says)
// and writes the result to destination (null: only reads), one piece at a time, in the
// buffer that the process keeps for the next conversion. Returns None once every byte has
// been handed to destination. Neither end is closed or committed here: the caller
// decides, so that a failure leaves the destination's temporary file to be discarded.
StreamFailure EnDecodeStream(SourceFile& source, DestinationFile* destination, const StreamStart& start = {},
                             StreamMode mode = {});
