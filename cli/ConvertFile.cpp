#include "ConvertFile.h"

#include "FileAccess.h"
#include "Options.h"
#include "PathIdentity.h"
#include "Platform.h"
#include "StreamConversion.h"

std::string SourceName(const std::string& source) {
  return source == kStandardStream ? "standard input" : source;
}

std::string DestinationName(const std::string& destination) {
  return destination == kStandardStream ? "standard output" : destination;
}

namespace {

// The reason the output descriptor (standard output, or the one the destination names)
// must not take the source's bytes, or "".
std::string OutputRefusal(const ConversionJob& job, std::optional<int> descriptor) {
  const bool standard = !descriptor || *descriptor == 1;
  if (standard && StandardOutputClosed()) return "standard output is closed";
  const auto output = standard ? IdentityOfStandardOutput() : IdentityOfHandle(*descriptor);
  if (!standard && !output) return "Bad file descriptor";
  if (!output) return {};
  const auto input = job.source == kStandardStream ? IdentityOfStandardInput()
                     : job.opened.handle != -1     ? IdentityOfHandle(job.opened.handle)
                                                   : IdentityOf(job.source);
  return SameStreamFile(output, input) ? "input file is output file" : "";
}

// Windows takes some names for devices in any folder (nul.txt): such a source is never
// opened, as it could wait for ever, and such a destination is written only when it names
// the device itself (SOURCE NUL).
std::optional<Failure> DeviceRefusal(const ConversionJob& job) {
  if (job.source != kStandardStream)
    if (std::string reason = DeviceNameReason(job.source, false); !reason.empty())
      return Failure{job.source, reason};
  if (job.destination != kStandardStream)
    if (std::string reason = DeviceNameReason(job.destination, true); !reason.empty())
      return Failure{job.destination, reason};
  return std::nullopt;
}

// Opens the job's source, unless it came open (taken over already). Nothing, or why not.
std::optional<Failure> OpenSource(const ConversionJob& job, SourceFile& source) {
  if (job.opened.handle != -1) return std::nullopt;
  if (job.source == kStandardStream) {
    source.OpenStandardInput();
    return std::nullopt;
  }
  if (!source.Open(job.source)) return Failure{job.source, source.Error()};
  return std::nullopt;
}

// Opens the job's destination: a stream, a descriptor the path names, a name in the folder
// a walk opened, or a path.
bool OpenDestination(const ConversionJob& job, std::optional<int> descriptor, DestinationFile& destination) {
  if (job.destination == kStandardStream) return destination.OpenStandardOutput();
  if (descriptor) return destination.OpenDescriptor(*descriptor);
  if (!job.destinationFolder) return destination.Open(job.destination, job.followDestinationLink);
  if (destination.OpenIn(job.destinationFolder, job.destinationName)) return true;
  // A link there is followed by its path where that is allowed: its target is replaced.
  return destination.FoundLink() && job.followDestinationLink && destination.Open(job.destination, true);
}

bool InPlace(const ConversionJob& job) { return job.source == job.destination && job.source != kStandardStream; }

// With --to: decides the source's state from its start. Sets action; leaves a file that
// is converted onto itself and already in the asked state untouched (untouched set).
std::optional<Failure> Decide(const ConversionJob& job, SourceFile& source, StateDecision& decision,
                              StateRequest& request, StateAction& action, bool& untouched) {
  const std::string name = SourceName(job.source);
  if (!decision.Read(source)) return Failure{name, source.Error()};
  action = decision.ActionFor(request.target);
  if (action == StateAction::Refuse) return Failure{name, kCannotTellReason};
  request.done = StateDecision::Done(action, decision.State(), request.target, InPlace(job),
                                     job.destination == kStandardStream);
  if (!InPlace(job) || action != StateAction::Keep) return std::nullopt;
  // Left untouched; only a start with nothing to convert needs the rest read, to see that
  // it has nothing either.
  untouched = true;
  if (decision.State() != TextState::Same) return std::nullopt;
  switch (decision.Finish(source, nullptr, false)) {
    case StateDecision::Outcome::CannotTell:
      return Failure{name, kCannotTellReason};
    case StateDecision::Outcome::SourceFailed:
      return Failure{name, source.Error()};
    default:
      return std::nullopt;
  }
}

// Streams the source into the destination: converted, or as it is where --to keeps it.
std::optional<Failure> Stream(const ConversionJob& job, SourceFile& source, DestinationFile& destination,
                              StateDecision* decision, StateAction action) {
  if (decision) {
    switch (decision->Finish(source, &destination, action == StateAction::Convert)) {
      case StateDecision::Outcome::SourceFailed:
        return Failure{SourceName(job.source), source.Error()};
      case StateDecision::Outcome::DestinationFailed:
        return Failure{DestinationName(job.destination), destination.Error()};
      case StateDecision::Outcome::CannotTell:
        return Failure{SourceName(job.source), kCannotTellReason};
      case StateDecision::Outcome::Done:
        return std::nullopt;
    }
  }
  switch (EnDecodeStream(source, destination)) {
    case StreamFailure::Source:
      return Failure{SourceName(job.source), source.Error()};
    case StreamFailure::Destination:
      return Failure{DestinationName(job.destination), destination.Error()};
    case StreamFailure::None:
      break;
  }
  return std::nullopt;
}

struct Uncommitted {
  std::optional<Failure> failure;
  bool untouched = false;  // --to left a file converted onto itself as it is
};

// Converts the job's source into destination, which is left open for the caller to put
// in place. On failure the destination's temporary file goes when it is destroyed.
Uncommitted ConvertUncommitted(const ConversionJob& job, DestinationFile& destination, StateRequest* request) {
  SourceFile source;
  if (job.opened.handle != -1) source.Adopt(job.opened.handle, job.opened.size, job.opened.version);
  if (job.source == kStandardStream && StandardInputClosed())
    return {Failure{kStandardStream, "standard input is closed"}};
  if (auto failure = DeviceRefusal(job)) return {failure};
  // Checked before the source is opened, which might take a descriptor's number.
  const auto descriptor = DescriptorNamedBy(job.destination);
  if (job.destination == kStandardStream || descriptor) {
    if (const std::string refusal = OutputRefusal(job, descriptor); !refusal.empty())
      return {Failure{job.destination, refusal}};
  }
  if (auto failure = OpenSource(job, source)) return {failure};
  StateDecision decision;
  StateAction action = StateAction::Convert;
  bool untouched = false;
  if (request) {
    if (auto failure = Decide(job, source, decision, *request, action, untouched)) return {failure};
    if (untouched) return {std::nullopt, true};
  }
  if (!OpenDestination(job, descriptor, destination))
    return {Failure{DestinationName(job.destination), destination.Error()}};
  // A file converted onto itself is replaced only while it is still what was read.
  if (InPlace(job))
    if (const auto version = source.Version()) destination.ExpectUnchanged(*version);
  if (auto failure = Stream(job, source, destination, request ? &decision : nullptr, action)) return {failure};
  // Windows replaces a file only once nobody has it open, and the source may be it.
  source.Close();
  return {};
}

}  // namespace

std::optional<Failure> ConvertFile(const ConversionJob& job, StateRequest* request) {
  DestinationFile destination;
  const Uncommitted converted = ConvertUncommitted(job, destination, request);
  if (converted.failure || converted.untouched) return converted.failure;
  if (!destination.Commit()) return Failure{DestinationName(job.destination), destination.Error()};
  return std::nullopt;
}

void ConvertFileInBatch(DurableBatch& batch, const ConversionJob& job, StateRequest* request,
                        const BatchHanded& handed, const BatchDone& done) {
  auto destination = std::make_unique<DestinationFile>();
  const Uncommitted converted = ConvertUncommitted(job, *destination, request);
  if (converted.failure || converted.untouched) return done({converted.failure, false, std::nullopt});
  const std::string name = DestinationName(job.destination);
  const std::int64_t bytes = destination->Written();
  const auto newFile = destination->NewFileIdentity();
  if (newFile && handed) handed(*newFile);
  batch.Add(std::move(destination), bytes, [name, newFile, done](const DurableBatch::Outcome& outcome) {
    if (outcome.reason.empty()) return done({std::nullopt, true, newFile});
    const std::string reason =
        outcome.inPlace ? "in place, but flushing it failed: " + outcome.reason : outcome.reason;
    done({Failure{name, reason}, outcome.inPlace, newFile});
  });
}
