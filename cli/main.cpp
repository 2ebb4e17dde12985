// velmoran-endecode: the command-line converter. See Run.h for what it does and
// CommandLine.cpp for its options.
#include "CommandLine.h"
#include "Platform.h"
#include "Report.h"
#include "Run.h"

int main(int argc, char** argv) {
  PrepareProcess();
  const ParsedCommandLine parsed = ParseCommandLine(ProgramArguments(argc, argv));
  if (parsed.stop) {
    const bool usageError = parsed.exitStatus == kExitUsage;
    const std::string reason = WriteText(usageError ? TextStream::Error : TextStream::Output, parsed.text);
    if (!reason.empty() && !usageError) {
      Report report;
      report.Fail({"standard output", reason});
      return report.ExitStatus();
    }
    return parsed.exitStatus;
  }
  return Run(parsed.options);
}
