/*
 * Puts file-layer errors into words and writes a run's messages. Fail marks the run failed, which
 * sets ExitStatus to kExitFailure. It then writes one line to standard error, with the path passed
 * through QuoteName so that a newline in a name cannot split the line. Line sends user lines to
 * the chosen stream. When that writing first fails, Line reports it once through Fail and stops
 * writing there.
 */
#include "Report.h"

#include "Options.h"
#include "QuoteName.h"

// Reasons that carry a system error append SystemText(error.code). LinkNotPlaceable uses the
// detail already prepared by the caller.
std::string FileErrorText(const FileError& error) {
  const auto system = [&] { return SystemText(error.code); };
  switch (error.reason) {
    case FileReason::None:
      return {};
    case FileReason::System:
      return system();
    case FileReason::Changed:
      return "changed while it was being converted; left as it is";
    case FileReason::ChangedWhileOpened:
      return "changed while it was being opened; nothing written";
    case FileReason::ModeLost:
      return "its set-user-ID or set-group-ID bit cannot be kept; left as it is";
    case FileReason::OwnerLost:
      return "its owner and group cannot be kept: " + system();
    case FileReason::FlushFailedInPlace:
      return "in place, but flushing it failed: " + system();
    case FileReason::FolderFlagsUnknown:
      return "its folder's flags (append-only, immutable) cannot be read: " + system();
    case FileReason::SizeUnknown:
      return "size unknown: not a regular file";
    case FileReason::TooLarge:
      return "2 GiB or more: too large to take into memory whole";
    case FileReason::NoMemory:
      return "not enough memory to take it in whole";
    case FileReason::IsFolder:
      return "Is a directory";
    case FileReason::NotFolder:
      return "Not a directory";
    case FileReason::NoStandardInput:
      return "no standard input";
    case FileReason::NoStandardOutput:
      return "no standard output";
    case FileReason::LinkUnknown:
      return "cannot tell whether it is a link: " + system();
    case FileReason::LinkNotPlaceable:
      return error.detail;
    case FileReason::FolderHandleUnsupported:
      return "opening a file inside an open folder is not supported on Windows";
    case FileReason::AccessLost:
      return "its access list cannot be kept: " + system() + "; left as it is";
    case FileReason::AttributesLost:
      return "its attributes (hidden, system) cannot be kept: " + system() + "; left as it is";
    case FileReason::StreamsLost:
      return "its named streams cannot be kept: " + system() + "; left as it is";
    case FileReason::FolderMoved:
      return "its folder was moved or replaced while it was being converted; left as it is";
    case FileReason::NotRegular:
      return "not a regular file";
  }
  // A reason value outside the cases above falls back to the system's words for the code.
  return system();
}

// Only the kStandardStream path is renamed; every other path is returned as given.
std::string SourceName(const std::string& source) {
  return source == kStandardStream ? "standard input" : source;
}

std::string DestinationName(const std::string& destination) {
  return destination == kStandardStream ? "standard output" : destination;
}

void Report::Fail(const Failure& failure) {
  failed_ = true;
  WriteText(TextStream::Error,
            std::string(kProgramName) + ": " + QuoteName(failure.path) + ": " + failure.reason + "\n");
}

// Returning whether there was a failure lets callers write if (report.FailIf(…)) return.
bool Report::FailIf(const std::optional<Failure>& failure) {
  if (failure) Fail(*failure);
  return failure.has_value();
}

void Report::Line(const std::string& line) {
  // Once set, linesBroken_ stays set for the rest of the run, so a broken stream is reported only
  // once.
  if (linesBroken_) return;
  const std::string reason = WriteText(lines_, line);
  if (reason.empty()) return;
  linesBroken_ = true;
  // The failure names the stream, not a file, because no file path applies.
  Fail({lines_ == TextStream::Output ? "standard output" : "standard error", reason});
}
