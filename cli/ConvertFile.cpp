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
std::string OutputRefusal(const std::string& sourcePath, const OpenedSource& opened) {
  if (StandardOutputClosed()) return "standard output is closed";
  const auto output = IdentityOfStandardOutput();
  if (!output) return {};
  const auto input = sourcePath == kStandardStream ? IdentityOfStandardInput()
                     : opened.handle != -1         ? IdentityOfHandle(opened.handle)
                                                   : IdentityOf(sourcePath);
  return input == output ? "input file is output file" : "";
}

// Converts source into destination, which is left open for the caller to commit. On
// failure the destination's temporary file goes when it is destroyed. With a request
// (--to), a file converted onto itself that is already in the asked state is left as it
// is: untouched is then set and destination never opened.
std::optional<Failure> ConvertUncommitted(const std::string& sourcePath, const std::string& destinationPath,
                                          const OpenedSource& opened, bool followDestinationLink,
                                          DestinationFile& destination, StateRequest* request,
                                          bool& untouched) {
  untouched = false;
  SourceFile source;
  if (opened.handle != -1) source.Adopt(opened.handle, opened.size);
  if (sourcePath == kStandardStream && StandardInputClosed())
    return Failure{kStandardStream, "standard input is closed"};
  if (destinationPath == kStandardStream) {
    if (const std::string refusal = OutputRefusal(sourcePath, opened); !refusal.empty())
      return Failure{kStandardStream, refusal};
  }
  const bool sourceOpened = opened.handle != -1             ? true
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
    // Left untouched; only a start with nothing to convert needs the rest read, to see
    // that it has nothing either.
    if (inPlace && action == StateAction::Keep) {
      if (decision.State() == TextState::Same) {
        switch (decision.Finish(source, nullptr, false)) {
          case StateDecision::Outcome::CannotTell:
            return Failure{SourceName(sourcePath), kCannotTellReason};
          case StateDecision::Outcome::SourceFailed:
            return Failure{SourceName(sourcePath), source.Error()};
          default:
            break;
        }
      }
      untouched = true;
      return std::nullopt;
    }
  }

  const bool destinationOpened = destinationPath == kStandardStream
                                     ? destination.OpenStandardOutput()
                                     : destination.Open(destinationPath, followDestinationLink);
  if (!destinationOpened) return Failure{DestinationName(destinationPath), destination.Error()};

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
  return std::nullopt;
}

}  // namespace

std::optional<Failure> ConvertFile(const std::string& sourcePath, const std::string& destinationPath,
                                   const OpenedSource& opened, bool followDestinationLink,
                                   StateRequest* request) {
  DestinationFile destination;
  bool untouched = false;
  if (auto failure = ConvertUncommitted(sourcePath, destinationPath, opened, followDestinationLink,
                                        destination, request, untouched))
    return failure;
  if (untouched) return std::nullopt;
  if (!destination.Commit()) return Failure{DestinationName(destinationPath), destination.Error()};
  return std::nullopt;
}

void ConvertFileInBatch(DurableBatch& batch, const std::string& sourcePath,
                        const std::string& destinationPath, const OpenedSource& opened,
                        bool followDestinationLink, StateRequest* request, const BatchDone& done) {
  auto destination = std::make_unique<DestinationFile>();
  bool untouched = false;
  if (auto failure = ConvertUncommitted(sourcePath, destinationPath, opened, followDestinationLink,
                                        *destination, request, untouched))
    return done(failure, std::nullopt);
  if (untouched) return done(std::nullopt, std::nullopt);
  const std::string name = DestinationName(destinationPath);
  const std::int64_t bytes = destination->Written();
  const auto placed = destination->NewFileIdentity();
  batch.Add(std::move(destination), bytes, [name, placed, done](const std::string& reason) {
    if (reason.empty()) return done(std::nullopt, placed);
    done(Failure{name, reason}, std::nullopt);
  });
}
