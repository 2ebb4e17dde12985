// Converting one source into one destination, either of them possibly a standard stream.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "DurableBatch.h"
#include "OpenSource.h"
#include "Report.h"
#include "StateDecision.h"

// One conversion: source ("-": standard input) into destination ("-": standard output).
struct ConversionJob {
  std::string source;
  std::string destination;
  OpenedSource opened;  // the source already open, if its handle is not -1
  // A destination in a folder held open (the one a walk opened, or an output folder): its
  // name there, where every step up to the rename then happens (POSIX). Otherwise null,
  // and the destination is opened by its path.
  SharedFolder destinationFolder;
  std::string destinationName;
  // Whether a destination path that is a symbolic link may be followed (or is refused).
  bool followDestinationLink = true;
  // Whether the destination is the source itself (by identity, however it is named): it
  // is then replaced only while it is still as it was read.
  bool inPlace = false;
  // A descriptor the destination is written through as it stands (standard output or
  // error, /dev/fd/N), where its name reaches one.
  std::optional<int> destinationDescriptor;
};

// Streams the job's source through the substitution into its destination. A file
// destination is replaced only once all of its new content is on disk, so on failure it
// keeps its old content and the source is never changed; the two may be the same file, in
// which case the file is replaced only while it is still as it was read (a change by
// another program meanwhile is left as it is and reported). Returns the failing path and
// reason, or nothing on success.
//
// A standard stream that was closed when the program started is refused, and so is an
// output descriptor (standard output, /dev/fd/N) that is the source itself (it would grow
// without end). The source already open, if any, is closed here.
//
// With a request (--to), the source is converted only when it is in the other state: one
// already in the asked state is copied through the same safe replacement, passed through
// to standard output, or, converted onto itself, left untouched; one whose state cannot
// be told is refused before any destination is opened. request->done says which.
std::optional<Failure> ConvertFile(const ConversionJob& job, StateRequest* request = nullptr);

// The outcome of one conversion of a batch. failure: nothing on success. inPlace: the new
// file took the destination's name (also when only the flush after that failed). newFile:
// the new file's identity, where the file layer knows it (DestinationFile::NewFileIdentity).
struct BatchResult {
  std::optional<Failure> failure;
  bool inPlace = false;
  std::optional<FileIdentity> newFile;
};

// As ConvertFile, for a run of many files: a file destination is handed to batch, which
// puts it in place with others (DurableBatch.h). handed is called at that moment with the
// identity the new file will have, where known, and done with the outcome once it is
// known: at once for a failure before that or for a file left untouched (--to). request,
// when given, is filled in before this returns.
using BatchHanded = std::function<void(const FileIdentity& newFile)>;
using BatchDone = std::function<void(const BatchResult&)>;
void ConvertFileInBatch(DurableBatch& batch, const ConversionJob& job, StateRequest* request,
                        const BatchHanded& handed, const BatchDone& done);
