#include "StateCheck.h"

#include "CommandLine.h"
#include "FileAccess.h"
#include "FileTree.h"
#include "LinkRule.h"
#include "Platform.h"
#include "QuoteName.h"
#include "StateDecision.h"

namespace {

class StateCheck {
 public:
  void Check(FoundFile& file) {
    SourceFile source;
    if (file.path == kStandardStream) {
      if (StandardInputClosed()) return Fail({kStandardStream, "standard input is closed"});
      if (!source.OpenStandardInput()) return Fail({SourceName(file.path), source.Error()});
    } else if (file.handle != -1) {
      source.Adopt(file.handle, file.size, file.version);
      file.handle = -1;
    } else if (!source.Open(file.path)) {
      return Fail({file.path, source.Error()});
    }
    StateDecision decision;
    TextState state;
    if (!decision.WholeState(source, state)) return Fail({SourceName(file.path), source.Error()});
    if (outputBroken_) return;
    const std::string reason =
        WriteText(TextStream::Output, QuoteName(SourceName(file.path)) + ": " + TextStateName(state) + "\n");
    if (!reason.empty()) {
      outputBroken_ = true;
      Fail({"standard output", reason});
    }
  }

  void Fail(const Failure& failure) {
    failed_ = true;
    WriteText(TextStream::Error,
              std::string(kProgramName) + ": " + QuoteName(failure.path) + ": " + failure.reason + "\n");
  }

  bool Failed() const { return failed_; }

 private:
  bool outputBroken_ = false;
  bool failed_ = false;
};

}  // namespace

int CheckStates(const Options& options) {
  StateCheck check;
  // The answers go to standard output; a closed one (kept on the null device) would lose
  // them all while claiming success.
  if (StandardOutputClosed()) {
    check.Fail({kStandardStream, "standard output is closed"});
    return kExitFailure;
  }
  for (const auto& path : options.paths) {
    if (path == kStandardStream) {
      FoundFile input;
      input.path = path;
      check.Check(input);
      continue;
    }
    if (const std::string refusal = LinkRefusal(path); !refusal.empty()) {
      check.Fail({path, refusal});
      continue;
    }
    FindFiles(
        path, options.recursive, {}, [&](FoundFile& file) { check.Check(file); },
        [&](const Failure& failure) { check.Fail(failure); });
  }
  return check.Failed() ? kExitFailure : kExitSuccess;
}
