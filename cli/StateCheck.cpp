#include "StateCheck.h"

#include <utility>

#include "FileAccess.h"
#include "FileTree.h"
#include "OpenSource.h"
#include "Options.h"
#include "Platform.h"
#include "QuoteName.h"
#include "Report.h"
#include "StateDecision.h"

namespace {

// Prints the state of one file, or reports why it cannot be had.
void Check(FoundFile& file, Report& report) {
  SourceFile source;
  const OpenedSource opened = std::exchange(file.opened, {});
  // A device's name is never opened: reading AUX or COM1 could wait for ever.
  if (opened.handle == -1 && file.path != kStandardStream)
    if (std::string reason = DeviceNameReason(file.path, false); !reason.empty())
      return report.Fail({file.path, reason});
  if (report.FailIf(OpenSource(file.path, opened, source))) return;
  StateDecision decision;
  TextState state;
  if (!decision.WholeState(source, state))
    return report.Fail(FileFailure(SourceName(file.path), source.Error()));
  report.Line(QuoteName(SourceName(file.path)) + ": " + TextStateName(state) + "\n");
}

}  // namespace

int CheckStates(const Options& options) {
  // The answers go to standard output.
  Report report(TextStream::Output);
  // A closed one (kept on the null device) would lose them all while claiming success.
  if (StandardOutputClosed()) {
    report.Fail({kStandardStream, "standard output is closed"});
    return kExitFailure;
  }
  for (const auto& path : options.paths) {
    if (path == kStandardStream) {
      FoundFile input;
      input.path = path;
      Check(input, report);
      continue;
    }
    FindFiles(
        path, options.recursive, {}, [&](FoundFile& file) { Check(file, report); },
        [&](const Failure& failure) { report.Fail(failure); });
  }
  return report.ExitStatus();
}
