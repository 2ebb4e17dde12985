// Converting one source into one destination, either of them possibly a standard stream.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "DurableBatch.h"
#include "StateDecision.h"

// A path that could not be converted, and the system's reason.
struct Failure {
  std::string path;
  std::string reason;
};

// A source the caller has opened already (FoundFile): its descriptor (a HANDLE on
// Windows), -1 for none, and its size when known, -1 otherwise.
struct OpenedSource {
  std::intptr_t handle = -1;
  std::int64_t size = -1;
};

// How a path appears in messages: "-" is named as the stream it stands for.
std::string SourceName(const std::string& source);
std::string DestinationName(const std::string& destination);

// Streams source ("-": standard input) through the substitution into destination ("-":
// standard output). A file destination is replaced only once all of its new content is
// on disk, so on failure it keeps its old content and the source is never changed; the
// two may be the same file. Returns the failing path and reason, or nothing on success.
//
// A standard stream that was closed when the program started is refused, and so is
// standard output that is the source itself (it would grow without end). opened, when
// its handle is not -1, is the source already open, and is closed here. With
// followDestinationLink false, a destination that is a symbolic link is refused.
//
// With a request (--to), the source is converted only when it is in the other state: one
// already in the asked state is copied through the same safe replacement, passed through
// to standard output, or, converted onto itself, left untouched; one whose state cannot
// be told is refused before any destination is opened. request->done says which.
std::optional<Failure> ConvertFile(const std::string& source, const std::string& destination,
                                   const OpenedSource& opened = {}, bool followDestinationLink = true,
                                   StateRequest* request = nullptr);

// As ConvertFile, for a run of many files: a file destination is handed to batch, which
// puts it in place with others (DurableBatch.h), and done is called with the outcome once
// it is known, at once for a failure before that or for a file left untouched (--to).
// With success it gets the identity of the file now in place where that is known without
// asking the system (DestinationFile::NewFileIdentity). request, when given, is filled in
// before this returns.
using BatchDone =
    std::function<void(const std::optional<Failure>&, const std::optional<FileIdentity>& placed)>;
void ConvertFileInBatch(DurableBatch& batch, const std::string& source, const std::string& destination,
                        const OpenedSource& opened, bool followDestinationLink, StateRequest* request,
                        const BatchDone& done);
