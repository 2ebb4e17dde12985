// Converting one source into one destination, either of them possibly a standard stream.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "DurableBatch.h"

// A path that could not be converted, and the system's reason.
struct Failure {
  std::string path;
  std::string reason;
};

// How a path appears in messages: "-" is named as the stream it stands for.
std::string SourceName(const std::string& source);
std::string DestinationName(const std::string& destination);

// Streams source ("-": standard input) through the substitution into destination ("-":
// standard output). A file destination is replaced only once all of its new content is
// on disk, so on failure it keeps its old content and the source is never changed; the
// two may be the same file. Returns the failing path and reason, or nothing on success.
std::optional<Failure> ConvertFile(const std::string& source, const std::string& destination);

// As ConvertFile, for a run of many files: a file destination is handed to batch, which
// puts it in place with others (DurableBatch.h), and done is called with the outcome once
// it is known, at once for a failure before that.
void ConvertFileInBatch(DurableBatch& batch, const std::string& source, const std::string& destination,
                        const std::function<void(const std::optional<Failure>&)>& done);
