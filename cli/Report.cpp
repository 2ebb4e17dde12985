#include "Report.h"

#include "Options.h"
#include "QuoteName.h"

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

bool Report::FailIf(const std::optional<Failure>& failure) {
  if (failure) Fail(*failure);
  return failure.has_value();
}

void Report::Line(const std::string& line) {
  if (linesBroken_) return;
  const std::string reason = WriteText(lines_, line);
  if (reason.empty()) return;
  linesBroken_ = true;
  Fail({lines_ == TextStream::Output ? "standard output" : "standard error", reason});
}
