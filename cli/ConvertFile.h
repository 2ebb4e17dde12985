// Converting one source into one destination, either of them possibly a standard stream.
#pragma once

#include <optional>
#include <string>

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
