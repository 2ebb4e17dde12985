#include "ConvertFile.h"

#include "FileAccess.h"
#include "Options.h"
#include "PathIdentity.h"
#include "Platform.h"
#include "StreamConversion.h"

namespace {

// The reason the output descriptor (standard output, or the one the destination names)
// must not take the source's bytes.
std::optional<Failure> OutputRefusal(const ConversionJob& job, std::optional<int> descriptor) {
  if (job.destination != kStandardStream && !descriptor) return std::nullopt;
  const auto refused = [&](const char* reason) { return Failure{job.destination, reason}; };
  const bool standard = !descriptor || *descriptor == 1;
  if (standard && StandardOutputClosed()) return refused("standard output is closed");
  const auto output = standard ? IdentityOfStandardOutput() : IdentityOfHandle(*descriptor);
  if (!standard && !output) return refused("Bad file descriptor");
  if (!output) return std::nullopt;
  const auto input = job.source == kStandardStream ? IdentityOfStandardInput()
                     : job.opened.handle != -1     ? IdentityOfHandle(job.opened.handle)
                                                   : IdentityOf(job.source);
  if (SameStreamFile(output, input)) return refused("input file is output file");
  return std::nullopt;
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

// Opens the job's source, once the destination passes its checks. A source that takes no
// new descriptor (open already, or standard input) is opened first, so that it is closed
// whatever follows; a file only after the checks, as it could take the number of a
// descriptor that the destination names.
std::optional<Failure> OpenChecked(const ConversionJob& job, std::optional<int> descriptor,
                                   SourceFile& source) {
  const bool takesDescriptor = job.opened.handle == -1 && job.source != kStandardStream;
  if (!takesDescriptor)
    if (auto failure = OpenSource(job.source, job.opened, source)) return failure;
  if (auto failure = DeviceRefusal(job)) return failure;
  if (auto failure = OutputRefusal(job, descriptor)) return failure;
  if (takesDescriptor) return OpenSource(job.source, job.opened, source);
  return std::nullopt;
}

// Opens the job's destination: a stream, a descriptor the path names, a name in the folder
// a walk opened, or a path.
bool OpenDestination(const ConversionJob& job, std::optional<int> descriptor, DestinationFile& destination) {
  if (job.destination == kStandardStream) return destination.OpenStandardOutput();
  if (descriptor) return destination.OpenDescriptor(*descriptor);
  if (!job.destinationFolder) return destination.Open(job.destination, job.followDestinationLink);
  // The name was resolved once; should it be a link by now, it is refused.
  return destination.OpenIn(job.destinationFolder, job.destinationName);
}

// Whether the job converts a file onto itself, however the two paths spell it ("f" and
// "./f", ".\\f", a link, another drive letter): the destination is the source's very file.
// Where the name was resolved once, into a folder held open (POSIX), job.inPlace already
// says so, by identity; a path is looked at again only where it was not (Windows).
bool InPlace(const ConversionJob& job, SourceFile& source) {
  if (job.inPlace) return true;
  if (job.destinationFolder || kReplacesInOpenFolders) return false;
  if (job.source == kStandardStream || job.destination == kStandardStream) return false;
  if (job.source == job.destination) return true;
  const auto version = source.Version();
  return version && IdentityOf(job.destination) == version->identity;
}

// Names the end of a stream that failed.
std::optional<Failure> StreamOutcome(StreamFailure failure, const ConversionJob& job,
                                     const SourceFile& source, const DestinationFile* destination) {
  switch (failure) {
    case StreamFailure::Source:
      return FileFailure(SourceName(job.source), source.Error());
    case StreamFailure::Destination:
      return FileFailure(DestinationName(job.destination), destination->Error());
    case StreamFailure::Changes:
      return Failure{SourceName(job.source), kCannotTellReason};
    case StreamFailure::None:
      break;
  }
  return std::nullopt;
}

// What --to decided for one source.
struct Decided {
  std::optional<Failure> failure;
  StateAction action = StateAction::Convert;
  bool untouched = false;  // a file converted onto itself, left as it is
};

// With --to: decides the source's state from its start, and says what was done. A file
// converted onto itself and already in the asked state is left untouched; only a start
// with nothing to convert needs the rest read, to see that it has nothing either.
Decided Decide(const ConversionJob& job, bool inPlace, SourceFile& source, StateDecision& decision,
               StateRequest& request) {
  const std::string name = SourceName(job.source);
  if (!decision.Read(source)) return {FileFailure(name, source.Error())};
  const StateAction action = decision.ActionFor(request.target);
  if (action == StateAction::Refuse) return {Failure{name, kCannotTellReason}};
  request.done = StateDecision::Done(action, decision.State(), request.target, inPlace,
                                     job.destination == kStandardStream);
  if (!inPlace || action != StateAction::Keep) return {std::nullopt, action};
  if (decision.State() != TextState::Same) return {std::nullopt, action, true};
  const StreamFailure checked = EnDecodeStream(source, nullptr, decision.Start(), decision.Mode(action));
  return {StreamOutcome(checked, job, source, nullptr), action, true};
}

struct Uncommitted {
  std::optional<Failure> failure;
  bool untouched = false;  // --to left a file converted onto itself as it is
};

// Converts the job's source into destination, which is left open for the caller to put
// in place. On failure the destination's temporary file goes when it is destroyed.
Uncommitted ConvertUncommitted(const ConversionJob& job, DestinationFile& destination,
                               StateRequest* request) {
  SourceFile source;
  // Asked before the source is opened, which might take a descriptor's number.
  const auto descriptor =
      job.destinationDescriptor ? job.destinationDescriptor : DescriptorNamedBy(job.destination);
  if (auto failure = OpenChecked(job, descriptor, source)) return {failure};
  const bool inPlace = InPlace(job, source);
  if (inPlace) source.KeepDigest();
  StateDecision decision;
  Decided decided;
  if (request) {
    decided = Decide(job, inPlace, source, decision, *request);
    if (decided.failure || decided.untouched) return {decided.failure, decided.untouched};
  }
  // A file converted onto itself is replaced only while it is still what was read; what
  // it has is copied from the source's handle, open already.
  const auto version = inPlace ? source.Version() : std::nullopt;
  if (version) destination.OldFileOpen(source.Handle(), version->identity);
  if (!OpenDestination(job, descriptor, destination))
    return {FileFailure(DestinationName(job.destination), destination.Error())};
  if (version) destination.ExpectUnchanged(*version);
  const StreamStart start = request ? decision.Start() : StreamStart{};
  const StreamMode mode = request ? decision.Mode(decided.action) : StreamMode{};
  if (auto failure =
          StreamOutcome(EnDecodeStream(source, &destination, start, mode), job, source, &destination))
    return {failure};
  if (inPlace)
    if (const auto digest = source.ContentDigest()) destination.ExpectContent(*digest);
  // Windows replaces a file only once nobody has it open, and the source may be it.
  source.Close();
  return {};
}

}  // namespace

std::optional<Failure> ConvertFile(const ConversionJob& job, StateRequest* request) {
  DestinationFile destination;
  const Uncommitted converted = ConvertUncommitted(job, destination, request);
  if (converted.failure || converted.untouched) return converted.failure;
  if (!destination.Commit()) return FileFailure(DestinationName(job.destination), destination.Error());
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
    if (!outcome.error) return done({std::nullopt, true, newFile});
    done({FileFailure(name, outcome.error), outcome.inPlace, newFile});
  });
}
