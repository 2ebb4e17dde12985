#include "Run.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "CommandLine.h"
#include "ConvertFile.h"
#include "FileTree.h"
#include "LinkRule.h"
#include "OutputPath.h"
#include "PathIdentity.h"
#include "Platform.h"
#include "QuoteName.h"
#include "SeenFiles.h"
#include "StateCheck.h"
#include "Utf8Path.h"

namespace fs = std::filesystem;

namespace {

class Conversions {
 public:
  explicit Conversions(const Options& options)
      : batched_(options.mode != Mode::SourceToDestination),
        verbose_(options.verbose),
        target_(options.target),
        // Standard output may carry the converted data; the names must not mix into it.
        verboseStream_(std::any_of(options.paths.begin(), options.paths.end(),
                                   [](const std::string& path) {
                                     return path == kStandardStream || DescriptorNamedBy(path) == 1;
                                   })
                           ? TextStream::Error
                           : TextStream::Output) {}

  // Whether a path named on the command line may be followed if it is a link (LinkRule).
  bool MayFollow(const std::string& path) {
    if (path == kStandardStream) return true;
    const std::string refusal = LinkRefusal(path);
    if (!refusal.empty()) Fail({path, refusal});
    return refusal.empty();
  }

  // Called with the identity of a file's new content: from the moment it is handed to the
  // batch (known), and again once it is in place where it was not known before.
  using Converted = std::function<void(const FileIdentity&)>;
  // Called when a new file handed to the batch did not take its place after all.
  using NotPlaced = std::function<void(const FileIdentity&)>;

  // Converts job's source into its destination (with --to, only if it is in the other
  // state).
  void Convert(const ConversionJob& job, Converted converted = {}, NotPlaced notPlaced = {}) {
    // What --to did is known before the batch completes, and told only then.
    std::shared_ptr<StateRequest> request;
    if (target_) request = std::make_shared<StateRequest>(StateRequest{*target_, {}});
    const std::string destination = job.destination;
    auto finished = [this, source = job.source, destination, converted, notPlaced, request](const BatchResult& result) {
      if (!result.inPlace && result.newFile && notPlaced) notPlaced(*result.newFile);
      if (!Finished(source, destination, result.failure, request ? request->done : "") || !converted) return;
      // The file layer knows the new file's identity on POSIX; elsewhere it is asked for.
      if (!result.newFile)
        if (const auto identity = IdentityOf(destination)) converted(*identity);
    };
    if (!batched_) {
      BatchResult result;
      result.failure = ConvertFile(job, request.get());
      return finished(result);
    }
    ConvertFileInBatch(batch_, job, request.get(), converted, finished);
  }

  // Puts the files still waiting in the batch in place; their outcomes are told then.
  void Complete() { batch_.Complete(); }

  // Tells the outcome of one conversion: a line on standard error for a failure, and the
  // verbose line (with what --to did) for a file now in place and on disk. Returns
  // whether it succeeded.
  bool Finished(const std::string& source, const std::string& destination,
                const std::optional<Failure>& failure, const std::string& done) {
    if (failure) {
      Fail(*failure);
      return false;
    }
    if (verbose_ && !verboseBroken_)
      WriteVerbose(QuoteName(SourceName(source)) + " -> " + QuoteName(DestinationName(destination)) +
                   (done.empty() ? "" : ": " + done) + "\n");
    return true;
  }

  void WriteVerbose(const std::string& line) {
    const std::string reason = WriteText(verboseStream_, line);
    if (reason.empty()) return;
    verboseBroken_ = true;
    Fail({verboseStream_ == TextStream::Output ? "standard output" : "standard error", reason});
  }

  // Converts a file in place, once per run. A file found inside a folder is replaced
  // under its name, never through a link that took its place.
  void ConvertInPlace(FoundFile& file) {
    const auto identity = file.identity ? file.identity : IdentityOf(file.path);
    if (Repeated(file.path, identity)) return;
    // Until its batch completes, later names reach the file's old identity; once it is
    // replaced, its new one. The old identity stays known after that: in place, the only
    // files made during the run that could take it over are our own converted ones.
    seen_.Converted(identity, file.path);
    const std::string path = file.path;
    const ConversionJob job{file.path, file.path, {std::exchange(file.handle, -1), file.size, file.version},
                            file.folder, file.name, !file.inFolder};
    // The new content's identity is known to the run from the moment it exists, before
    // its rename, so that no later name reaches it unknown, in whatever batch.
    Convert(
        job, [this, path](const FileIdentity& placed) { seen_.Converted(placed, path); },
        [this](const FileIdentity& dropped) { seen_.ForgetConverted(dropped); });
  }

  // Converts every file that path names into folder, making the folders it needs there.
  void ConvertInto(const std::string& folder, const std::string& path, bool recursive) {
    if (!MayFollow(path)) return;
    if (LiesOutside(folder, LastName(path))) return Fail({path, OutsideReason(folder)});
    // One rule with or without -r: the folder must exist, so a mistyped name is caught.
    std::error_code error;
    const fs::file_status status = fs::status(FromUtf8(folder), error);
    if (!fs::is_directory(status)) {
      const auto reason = fs::exists(status) ? std::make_error_code(std::errc::not_a_directory)
                                             : std::make_error_code(std::errc::no_such_file_or_directory);
      return Fail({Utf8(OutputPath(folder, LastName(path)).value_or(FromUtf8(folder))), reason.message()});
    }
    if (recursive && fs::is_directory(FromUtf8(path), error) && IsInside(path, folder))
      return Fail({path, "is the output folder or inside it"});
    FindFiles(
        path, recursive, {IdentityOf(folder), {}}, [&](FoundFile& file) { ConvertFoundInto(folder, file); },
        [&](const Failure& failure) { Fail(failure); });
  }

  // Tells, with -v, that a walk removed a leftover of an interrupted run.
  void LeftoverRemoved(const std::string& path) {
    if (verbose_ && !verboseBroken_)
      WriteVerbose(QuoteName(path) + ": leftover of an interrupted conversion, removed\n");
  }

  void Fail(const Failure& failure) {
    failed_ = true;
    WriteText(TextStream::Error,
              std::string(kProgramName) + ": " + QuoteName(failure.path) + ": " + failure.reason + "\n");
  }

  int ExitStatus() const { return failed_ ? kExitFailure : kExitSuccess; }

 private:
  // Whether the file was converted already in this run, which is then said.
  bool Repeated(const std::string& path, const std::optional<FileIdentity>& identity) {
    const std::string earlier = seen_.ConvertedAs(identity);
    if (earlier.empty()) return false;
    Fail({path, "same file as " + QuoteName(earlier) + "; converted once"});
    return true;
  }

  // The output folder of the file about to be written: made (with make) if it is missing,
  // and held open where the system allows, so that the file is put in place in it. A walk
  // gives the files of one folder one after the other, so this is done once per folder.
  bool EnterOutputFolder(const fs::path& parent, bool make) {
    if (parent == outputFolderPath_) return true;
    std::error_code error;
    if (make) fs::create_directories(parent, error);
    if (error) return Fail({Utf8(parent), error.message()}), false;
    outputFolder_.reset();
    outputFolderPath_.clear();
    std::string reason;
    if (kReplacesInOpenFolders && !(outputFolder_ = OpenFolder(Utf8(parent), reason)))
      return Fail({Utf8(parent), reason}), false;
    outputFolderPath_ = parent;
    return true;
  }

  static std::string OutsideReason(const std::string& folder) {
    return "its output would lie outside " + QuoteName(folder);
  }

  void ConvertFoundInto(const std::string& folder, FoundFile& file) {
    const auto identity = file.identity ? file.identity : IdentityOf(file.path);
    if (Repeated(file.path, identity)) return;
    const auto output = OutputPath(folder, file.relative);
    if (!output) return Fail({file.path, OutsideReason(folder)});
    const std::string destination = Utf8(*output);
    const auto existing = IdentityOf(destination);
    if (existing && existing == identity)
      return Fail({file.path, "is its own output (-i converts in place)"});
    std::string from = seen_.WrittenFrom(existing);
    if (const auto output = outputs_.find(destination); from.empty() && output != outputs_.end())
      from = output->second;
    if (!from.empty())
      return Fail({file.path,
                   "its output " + QuoteName(destination) + " was already written from " + QuoteName(from)});
    if (!EnterOutputFolder(output->parent_path(), file.relative.find('/') != std::string::npos)) return;
    seen_.Converted(identity, file.path);
    outputs_.emplace(destination, file.path);
    const std::string source = file.path;
    ConversionJob job;
    job.source = file.path;
    job.destination = destination;
    job.opened = {std::exchange(file.handle, -1), file.size, file.version};
    job.destinationFolder = outputFolder_;
    job.destinationName = Utf8(output->filename());
    Convert(
        job, [this, source](const FileIdentity& placed) { seen_.Written(placed, source); },
        [this](const FileIdentity& dropped) { seen_.ForgetWritten(dropped); });
  }

  // Many files are put in place in batches, a single SOURCE DEST by itself.
  bool batched_;
  DurableBatch batch_;
  // Outputs handed to the batch, by name, with their sources: until the batch completes
  // they have no identity there yet.
  std::map<std::string, std::string> outputs_;
  fs::path outputFolderPath_;  // the output folder entered last, which exists
  SharedFolder outputFolder_;  // held open (POSIX)
  bool verbose_;
  std::optional<TextState> target_;
  TextStream verboseStream_;
  bool verboseBroken_ = false;
  bool failed_ = false;
  SeenFiles seen_;
};

}  // namespace

int Run(const Options& options) {
  Conversions conversions(options);
  const auto fail = [&](const Failure& failure) { conversions.Fail(failure); };
  switch (options.mode) {
    case Mode::SourceToDestination:
      if (conversions.MayFollow(options.paths.at(0)) && conversions.MayFollow(options.paths.at(1))) {
        ConversionJob job;
        job.source = options.paths.at(0);
        job.destination = options.paths.at(1);
        conversions.Convert(job);
      }
      break;
    case Mode::InPlace: {
      // A run that converts in a folder clears it of what killed runs left there.
      const WalkRules rules{std::nullopt, [&](const std::string& path) { conversions.LeftoverRemoved(path); }};
      for (const auto& path : options.paths)
        if (conversions.MayFollow(path))
          FindFiles(
              path, options.recursive, rules, [&](FoundFile& file) { conversions.ConvertInPlace(file); }, fail);
      break;
    }
    case Mode::IntoFolder:
      if (!conversions.MayFollow(options.outputFolder)) break;
      for (const auto& path : options.paths)
        conversions.ConvertInto(options.outputFolder, path, options.recursive);
      break;
    case Mode::Check:
      return CheckStates(options);
  }
  conversions.Complete();
  return conversions.ExitStatus();
}
