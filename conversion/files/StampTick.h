// How far apart two changes of a file must be for its time stamps to tell them apart: a
// write within that time of the change a file's time stamps show may leave them as they
// were, so a file changed more recently than that is read again before it is replaced
// (SourceFile::ContentDigest).
#pragma once

#include <cstdint>

#include "FileIdentity.h"

// Two seconds: the coarsest tick of any file system (a second on ext2, two on FAT), and a
// network share's clock up to that far behind this computer's.
inline constexpr std::int64_t kCoarsestTick = 2'000'000'000;

// A tenth of a second: ten ticks of the kernel's coarse clock at its slowest (100 Hz),
// which stamps the changes on a local file system; the clock it lags behind is the one
// the age is measured with.
inline constexpr std::int64_t kLocalTick = 100'000'000;

// The tick for the open file fd, whose time stamps version shows: kLocalTick where its
// file system is a local one of this computer's kernel that keeps parts of a second and
// the time stamps show them; kCoarsestTick everywhere else, and where the file system
// cannot be asked.
std::int64_t StampTick(int fd, const FileVersion& version);
