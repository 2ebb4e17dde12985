#include "OutputFolder.h"

#include <utility>

#include "OutputBeneath.h"
#include "OutputPath.h"
#include "OwnStreams.h"
#include "PathIdentity.h"
#include "QuoteName.h"
#include "Utf8Path.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnplaceableReason =
    "the converter cannot tell exactly where names joined to this form of path lie; refused";

std::string OutsideReason(const std::string& folder) {
  return "its output would lie outside " + QuoteName(folder);
}

// A file whose output cannot be reached is named itself, with the folder its output would
// go in: when a folder cannot be made or opened, every file left out gets its own line.
std::optional<Failure> Unreached(const FoundFile& file, const fs::path& output,
                                 const std::optional<Failure>& failure) {
  if (!failure || failure->reason == kLeadsOutReason) return failure;
  return Failure{file.path, "its output folder " + QuoteName(Utf8(output.parent_path())) +
                                " cannot be made or opened: " + failure->reason};
}

}  // namespace

void OutputFolder::ConvertInto(const std::string& path, bool recursive) {
  if (report_.FailIf(Refusal(path, recursive))) return;
  FindFiles(
      path, recursive, {root_.identity, {}}, [&](FoundFile& file) { ConvertFound(file); },
      [&](const Failure& failure) { report_.Fail(failure); });
}

std::optional<Failure> OutputFolder::Refusal(const std::string& path, bool recursive) const {
  const OutputPlace place = PlaceOutput(folder_, LastName(path));
  if (place.placement == Placement::Unplaceable) return Failure{folder_, kUnplaceableReason};
  if (place.placement == Placement::Outside) return Failure{path, OutsideReason(folder_)};
  // One rule with or without -r: the folder must exist, so a mistyped name is caught.
  if (root_.error)
    return Failure{Utf8(place.placement == Placement::Inside ? place.path : FromUtf8(folder_)), *root_.error};
#if defined(_WIN32)
  // POSIX decides it by identity as the folder is walked (WalkNamed).
  std::error_code error;
  if (recursive && fs::is_directory(FromUtf8(path), error) && IsInside(path, folder_))
    return Failure{path, kInsideOutputReason};
#else
  (void)recursive;
#endif
  return std::nullopt;
}

std::optional<Failure> OutputFolder::OutputRefusal(const FoundFile& file,
                                                   const std::optional<FileIdentity>& identity,
                                                   const std::string& output,
                                                   const std::optional<FileIdentity>& existing) const {
  if (existing && existing == identity) return Failure{file.path, "is its own output (-i converts in place)"};
  if (const std::string from = seen_.WrittenFrom(existing, output); !from.empty())
    return Failure{file.path,
                   "its output " + QuoteName(output) + " was already written from " + QuoteName(from)};
  return std::nullopt;
}

void OutputFolder::ConvertFound(FoundFile& file) {
  const auto identity = file.identity ? file.identity : IdentityOf(file.path);
  if (report_.FailIf(seen_.Repeated(file.path, identity)) ||
      report_.FailIf(OwnStreamSkip(file.path, identity)))
    return;
  const OutputPlace place = PlaceOutput(folder_, file.relative);
  if (place.placement != Placement::Inside) return report_.Fail({file.path, OutsideReason(folder_)});
  const std::string destination = Utf8(place.path);
  // Before any folder is made there: one made through a link would lie outside.
  if (report_.FailIf(LinkLeadsOut(folder_, destination))) return;
  const bool below = file.relative.find('/') != std::string::npos;
  const OutputTarget target = ReachOutput(root_, Utf8(place.inside.generic_string()), destination, below);
  if (report_.FailIf(Unreached(file, place.path, target.failure)) ||
      report_.FailIf(OutputRefusal(file, identity, destination, target.existing)))
    return;
  seen_.Converted(identity, file.path);
  seen_.Handed(destination, file.path);
  ConversionJob job;
  job.source = file.path;
  job.destination = destination;
  job.opened = std::exchange(file.opened, {});
  job.destinationFolder = target.folder;
  job.destinationName = target.name;
  // The outcomes may come after this object is gone; the record of the run stays.
  conversions_.Convert(
      job, [&seen = seen_, source = file.path](const FileIdentity& placed) { seen.Written(placed, source); },
      [&seen = seen_](const FileIdentity& dropped) { seen.ForgetWritten(dropped); });
}
