#include "OutputFolder.h"

#include <utility>

#include "LinkRule.h"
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

}  // namespace

void OutputFolder::ConvertInto(const std::string& path, bool recursive) {
  if (report_.FailIf(RefusedLink(path)) || report_.FailIf(Refusal(path, recursive))) return;
  FindFiles(
      path, recursive, {IdentityOf(folder_), {}}, [&](FoundFile& file) { ConvertFound(file); },
      [&](const Failure& failure) { report_.Fail(failure); });
}

std::optional<Failure> OutputFolder::Refusal(const std::string& path, bool recursive) const {
  const OutputPlace place = PlaceOutput(folder_, LastName(path));
  if (place.placement == Placement::Unplaceable) return Failure{folder_, kUnplaceableReason};
  if (place.placement == Placement::Outside) return Failure{path, OutsideReason(folder_)};
  // One rule with or without -r: the folder must exist, so a mistyped name is caught.
  std::error_code error;
  const fs::file_status status = fs::status(FromUtf8(folder_), error);
  if (!fs::is_directory(status)) {
    const auto reason = fs::exists(status) ? std::make_error_code(std::errc::not_a_directory)
                                           : std::make_error_code(std::errc::no_such_file_or_directory);
    return Failure{Utf8(place.placement == Placement::Inside ? place.path : FromUtf8(folder_)),
                   reason.message()};
  }
  if (recursive && fs::is_directory(FromUtf8(path), error) && IsInside(path, folder_))
    return Failure{path, "is the output folder or inside it"};
  return std::nullopt;
}

std::optional<Failure> OutputFolder::OutputRefusal(const FoundFile& file,
                                                   const std::optional<FileIdentity>& identity,
                                                   const std::string& output) const {
  const auto existing = IdentityOf(output);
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
  if (report_.FailIf(OutputRefusal(file, identity, destination))) return;
  if (!EnterFolder(place.path.parent_path(), file.relative.find('/') != std::string::npos)) return;
  seen_.Converted(identity, file.path);
  seen_.Handed(destination, file.path);
  ConversionJob job;
  job.source = file.path;
  job.destination = destination;
  job.opened = std::exchange(file.opened, {});
  job.destinationFolder = entered_;
  job.destinationName = Utf8(place.path.filename());
  // The outcomes may come after this object is gone; the record of the run stays.
  conversions_.Convert(
      job, [&seen = seen_, source = file.path](const FileIdentity& placed) { seen.Written(placed, source); },
      [&seen = seen_](const FileIdentity& dropped) { seen.ForgetWritten(dropped); });
}

// The output folder of the file about to be written: made (with make) if it is missing,
// and held open where the system allows, so that the file is put in place in it. A walk
// gives the files of one folder one after the other, so this is done once per folder.
bool OutputFolder::EnterFolder(const fs::path& parent, bool make) {
  if (parent == enteredPath_) return true;
  std::error_code error;
  if (make) fs::create_directories(parent, error);
  if (error) return report_.Fail({Utf8(parent), error.message()}), false;
  entered_.reset();
  enteredPath_.clear();
  std::string reason;
  if (kReplacesInOpenFolders && !(entered_ = OpenFolder(Utf8(parent), reason)))
    return report_.Fail({Utf8(parent), reason}), false;
  enteredPath_ = parent;
  return true;
}
