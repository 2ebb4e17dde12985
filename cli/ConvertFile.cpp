#include "ConvertFile.h"

#include "FileAccess.h"
#include "FileIdentity.h"
#include "Options.h"
#include "Platform.h"
#include "StreamConversion.h"

std::string SourceName(const std::string& source) {
  return source == kStandardStream ? "standard input" : source;
}

std::string DestinationName(const std::string& destination) {
  return destination == kStandardStream ? "standard output" : destination;
}

namespace {

// The reason standard output must not take source's bytes, or "".
std::string OutputRefusal(const std::string& sourcePath, std::intptr_t sourceHandle) {
  if (StandardOutputClosed()) return "standard output is closed";
  const auto output = IdentityOfStandardOutput();
  if (!output) return {};
  const auto input = sourcePath == kStandardStream ? IdentityOfStandardInput()
                     : sourceHandle != -1          ? IdentityOfHandle(sourceHandle)
                                                   : IdentityOf(sourcePath);
  return input == output ? "input file is output file" : "";
}

}  // namespace

std::optional<Failure> ConvertFile(const std::string& sourcePath, const std::string& destinationPath,
                                   std::intptr_t sourceHandle, bool followDestinationLink,
                                   StateRequest* request) {
  SourceFile source;
  if (sourceHandle != -1) source.Adopt(sourceHandle);
  if (sourcePath == kStandardStream && StandardInputClosed())
    return Failure{kStandardStream, "standard input is closed"};
  if (destinationPath == kStandardStream) {
    if (const std::string refusal = OutputRefusal(sourcePath, sourceHandle); !refusal.empty())
      return Failure{kStandardStream, refusal};
  }
  const bool sourceOpened = sourceHandle != -1              ? true
                            : sourcePath == kStandardStream ? source.OpenStandardInput()
                                                            : source.Open(sourcePath);
  if (!sourceOpened) return Failure{SourceName(sourcePath), source.Error()};

  StateDecision decision;
  StateAction action = StateAction::Convert;
  if (request) {
    if (!decision.Read(source)) return Failure{SourceName(sourcePath), source.Error()};
    action = decision.ActionFor(request->target);
    if (action == StateAction::Refuse) return Failure{SourceName(sourcePath), kCannotTellReason};
    const bool inPlace = sourcePath == destinationPath && sourcePath != kStandardStream;
    request->done = StateDecision::Done(action, decision.State(), request->target, inPlace,
                                        destinationPath == kStandardStream);
    if (inPlace && action == StateAction::Keep) {
      if (decision.Finish(source, nullptr, false) == StateDecision::Outcome::CannotTell)
        return Failure{SourceName(sourcePath), kCannotTellReason};
      return std::nullopt;
    }
  }

  DestinationFile destination;
  const bool destinationOpened = destinationPath == kStandardStream
                                     ? destination.OpenStandardOutput()
                                     : destination.Open(destinationPath, followDestinationLink);
  if (!destinationOpened) return Failure{DestinationName(destinationPath), destination.Error()};

  // On failure the destination's destructor removes its temporary file.
  if (request) {
    switch (decision.Finish(source, &destination, action == StateAction::Convert)) {
      case StateDecision::Outcome::SourceFailed:
        return Failure{SourceName(sourcePath), source.Error()};
      case StateDecision::Outcome::DestinationFailed:
        return Failure{DestinationName(destinationPath), destination.Error()};
      case StateDecision::Outcome::CannotTell:
        return Failure{SourceName(sourcePath), kCannotTellReason};
      case StateDecision::Outcome::Done:
        break;
    }
  } else {
    switch (EnDecodeStream(source, destination)) {
      case StreamFailure::Source:
        return Failure{SourceName(sourcePath), source.Error()};
      case StreamFailure::Destination:
        return Failure{DestinationName(destinationPath), destination.Error()};
      case StreamFailure::None:
        break;
    }
  }
  // Windows replaces a file only once nobody has it open, and the source may be it.
  source.Close();
  if (!destination.Commit()) return Failure{DestinationName(destinationPath), destination.Error()};
  return std::nullopt;
}
