// Whether a file system keeps its changes in one log that is written to disk in order,
// so that flushing any of it brings every earlier change to disk as well. One flush then
// puts a single file in place durably (DestinationFile::Commit). POSIX only
// (OrderedLogPosix.cpp).
#pragma once

// Whether the file system that the open folder lies on is one whose single ordered log
// was shown, by the power-loss tests (tests/crash/), to carry a rename together with the
// data written out before it: xfs, and ext4 with a journal in its default data=ordered
// mode. False for anything else, and whenever the system cannot tell (a failed probe
// keeps the two flushes).
bool HasOrderedLog(int folder);
