// Converting a byte stream of any length in fixed-size chunks: the work behind the
// command-line converter. Memory stays at one chunk whatever the length, so files of
// 2 GiB and more and endless pipes are converted alike.
#pragma once

#include <cstdint>

#include "FileAccess.h"

// The size of one chunk: one 2 MiB huge page (see ByteBuffer), into which the system
// copies a cached file about twice as fast as into ordinary 4 KiB pages; memory stays a
// few MiB.
inline constexpr std::int32_t kStreamChunk = 1 << 21;

// The piece a source of sourceSize bytes (-1: unknown) is read in: a whole chunk for a
// stream or a large file, and for a small file a multiple of 64 KiB that takes it in one
// read, so that a 4 KiB file never costs a fresh 2 MiB page.
std::int64_t StreamPiece(std::int64_t sourceSize);

// Which end of a streamed conversion failed.
enum class StreamFailure { None, Source, Destination };

// Reads source to its end, substitutes every byte and writes the result to destination,
// one piece at a time, in a buffer that the process keeps for the next conversion.
// Returns None once every byte has been handed to destination, or the end that failed,
// whose Error() then holds the reason. Neither end is closed or committed here: the
// caller decides, so that a failure leaves the destination's temporary file to be
// discarded.
StreamFailure EnDecodeStream(SourceFile& source, DestinationFile& destination);
