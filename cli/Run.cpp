#include "Run.h"

#include <algorithm>
#include <filesystem>

#include "CommandLine.h"
#include "ConvertFile.h"
#include "FileTree.h"
#include "Platform.h"
#include "Utf8Path.h"

namespace {

class Conversions {
 public:
  explicit Conversions(const Options& options)
      : batched_(options.mode != Mode::SourceToDestination),
        verbose_(options.verbose),
        // Standard output may carry the converted data; the names must not mix into it.
        verboseStream_(std::find(options.paths.begin(), options.paths.end(), kStandardStream) !=
                               options.paths.end()
                           ? TextStream::Error
                           : TextStream::Output) {}

  void Convert(const std::string& source, const std::string& destination) {
    if (!batched_) return Finished(source, destination, ConvertFile(source, destination));
    ConvertFileInBatch(batch_, source, destination, [this, source, destination](const auto& failure) {
      Finished(source, destination, failure);
    });
  }

  // Puts the files still waiting in the batch in place; their outcomes are told then.
  void Complete() { batch_.Complete(); }

  // Tells the outcome of one conversion: a line on standard error for a failure, and the
  // verbose line for a file now in place and on disk.
  void Finished(const std::string& source, const std::string& destination, const std::optional<Failure>& failure) {
    if (failure) return Fail(*failure);
    if (verbose_ && !verboseBroken_) {
      const std::string reason =
          WriteText(verboseStream_, SourceName(source) + " -> " + DestinationName(destination) + "\n");
      if (!reason.empty()) {
        verboseBroken_ = true;
        Fail({verboseStream_ == TextStream::Output ? "standard output" : "standard error", reason});
      }
    }
  }

  // Converts a file found under an output folder, making the folders it needs there.
  void ConvertInto(const std::string& folder, const FoundFile& file) {
    std::filesystem::path destination = FromUtf8(folder) / FromUtf8(file.relative);
    destination.make_preferred();
    std::error_code error;
    if (file.relative.find('/') != std::string::npos)
      std::filesystem::create_directories(destination.parent_path(), error);
    if (error) return Fail({Utf8(destination.parent_path()), error.message()});
    Convert(file.path, Utf8(destination));
  }

  void Fail(const Failure& failure) {
    failed_ = true;
    WriteText(TextStream::Error,
              std::string(kProgramName) + ": " + failure.path + ": " + failure.reason + "\n");
  }

  int ExitStatus() const { return failed_ ? kExitFailure : kExitSuccess; }

 private:
  // Many files are put in place in batches, a single SOURCE DEST by itself.
  bool batched_;
  DurableBatch batch_;
  bool verbose_;
  TextStream verboseStream_;
  bool verboseBroken_ = false;
  bool failed_ = false;
};

}  // namespace

int Run(const Options& options) {
  Conversions conversions(options);
  const auto fail = [&](const Failure& failure) { conversions.Fail(failure); };
  switch (options.mode) {
    case Mode::SourceToDestination:
      conversions.Convert(options.paths.at(0), options.paths.at(1));
      break;
    case Mode::InPlace:
      for (const auto& path : options.paths)
        FindFiles(
            path, options.recursive,
            [&](const FoundFile& file) { conversions.Convert(file.path, file.path); }, fail);
      break;
    case Mode::IntoFolder:
      for (const auto& path : options.paths)
        FindFiles(
            path, options.recursive,
            [&](const FoundFile& file) { conversions.ConvertInto(options.outputFolder, file); }, fail);
      break;
  }
  conversions.Complete();
  return conversions.ExitStatus();
}
