// What the user is told: failures, the words for the standard streams in messages, the
// exit statuses, and the lines of -v (or --check's answers).
#pragma once

#include <optional>
#include <string>

#include "FileError.h"
#include "Platform.h"  // TextStream

// The exit statuses of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // some file could not be converted
inline constexpr int kExitUsage = 2;    // the command line itself is wrong

// A path that could not be converted, and the system's reason.
struct Failure {
  std::string path;
  std::string reason;
};

// The words for why a step of the file layer failed: the only place where the converter
// puts a FileError into words.
std::string FileErrorText(const FileError& error);
inline Failure FileFailure(const std::string& path, const FileError& error) {
  return {path, FileErrorText(error)};
}

// Reasons that the Linux and the Windows converter give in the same words.
// An -o output that a link inside the output folder would take out of it.
inline constexpr const char* kLeadsOutReason = "a link inside the output folder leads out of it; refused";
// A file found in a walk, or named as a source, that is the run's own standard stream.
inline constexpr const char* kInsideOutputReason = "is the output folder or inside it";
inline constexpr const char* kOwnOutputReason = "the run's own standard output; skipped";
inline constexpr const char* kOwnErrorReason = "the run's own standard error; skipped";

// How a path appears in messages: "-" is named as the stream it stands for.
std::string SourceName(const std::string& source);
std::string DestinationName(const std::string& destination);

// One run's messages. Each failure is one line "velmoran-endecode: PATH: reason" on
// standard error; lines for the user (-v, --check's answers) go to one stream, and once
// writing to it fails, that is reported and nothing more is written there.
class Report {
 public:
  explicit Report(TextStream lines = TextStream::Output) : lines_(lines) {}
  // Sends the lines for the user to stream from now on (standard error when the data goes
  // to standard output).
  void LinesTo(TextStream stream) { lines_ = stream; }

  void Fail(const Failure& failure);
  // Reports failure, if there is one; returns whether there was.
  bool FailIf(const std::optional<Failure>& failure);
  // Writes line (with its line end) to the stream for lines.
  void Line(const std::string& line);

  bool Failed() const { return failed_; }
  int ExitStatus() const { return failed_ ? kExitFailure : kExitSuccess; }

 private:
  TextStream lines_;
  bool linesBroken_ = false;
  bool failed_ = false;
};
