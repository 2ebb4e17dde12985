#include "Run.h"

#include <algorithm>
#include <utility>

#include "Conversions.h"
#include "FileTree.h"
#include "NamedFile.h"
#include "OutputFolder.h"
#include "OwnStreams.h"
#include "PathIdentity.h"
#include "Platform.h"
#include "QuoteName.h"
#include "Report.h"
#include "SeenFiles.h"
#include "StateCheck.h"

namespace {

// Standard output may carry the converted data; -v's names must not mix into it.
TextStream VerboseStream(const Options& options) {
  const bool dataOnOutput = std::any_of(
      options.paths.begin(), options.paths.end(),
      [](const std::string& path) { return path == kStandardStream || DescriptorNamedBy(path) == 1; });
  return dataOnOutput ? TextStream::Error : TextStream::Output;
}

void ConvertSourceToDestination(const Options& options, Conversions& conversions, Report& report) {
  ConversionJob job;
  job.source = options.paths.at(0);
  job.destination = options.paths.at(1);
  if (report.FailIf(ResolveJob(job))) return;
  // A name that reaches standard output carries the data: -v's names go elsewhere.
  if (job.destinationDescriptor == 1) report.LinesTo(TextStream::Error);
  conversions.Convert(job);
}

// Converts a file in place, once per run. A file found inside a folder is replaced
// under its name, never through a link that took its place.
void ConvertInPlace(FoundFile& file, Conversions& conversions, SeenFiles& seen, Report& report) {
  const auto identity = file.identity ? file.identity : IdentityOf(file.path);
  if (report.FailIf(seen.Repeated(file.path, identity)) || report.FailIf(OwnStreamSkip(file.path, identity)))
    return;
  // Until its batch completes, later names reach the file's old identity; once it is
  // replaced, its new one. The old identity stays known after that: in place, the only
  // files made during the run that could take it over are our own converted ones.
  seen.Converted(identity, file.path);
  const ConversionJob job{.source = file.path,
                          .destination = file.path,
                          .opened = std::exchange(file.opened, {}),
                          .destinationFolder = file.folder,
                          .destinationName = file.name,
                          .followDestinationLink = !file.inFolder,
                          .inPlace = true,
                          .destinationDescriptor = std::nullopt};
  // The new content's identity is known to the run from the moment it exists, before
  // its rename, so that no later name reaches it unknown, in whatever batch.
  conversions.Convert(
      job, [&seen, path = file.path](const FileIdentity& placed) { seen.Converted(placed, path); },
      [&seen](const FileIdentity& dropped) { seen.ForgetConverted(dropped); });
}

void ConvertAllInPlace(const Options& options, Conversions& conversions, SeenFiles& seen, Report& report) {
  // A run that converts in a folder clears it of what killed runs left there.
  const WalkRules rules{
      std::nullopt,
      [&](const std::string& path) {
        if (options.verbose)
          report.Line(QuoteName(path) + ": leftover of an interrupted conversion, removed\n");
      },
      true};
  for (const auto& path : options.paths) {
    FindFiles(
        path, options.recursive, rules,
        [&](FoundFile& file) { ConvertInPlace(file, conversions, seen, report); },
        [&](const Failure& failure) { report.Fail(failure); });
  }
}

void ConvertAllInto(const Options& options, Conversions& conversions, SeenFiles& seen, Report& report) {
  OutputFolder folder(options.outputFolder, conversions, seen, report);
  for (const auto& path : options.paths) folder.ConvertInto(path, options.recursive);
}

}  // namespace

int Run(const Options& options) {
  if (options.mode == Mode::Check) return CheckStates(options);
  Report report(VerboseStream(options));
  SeenFiles seen;
  Conversions conversions(options, report);
  switch (options.mode) {
    case Mode::SourceToDestination:
      ConvertSourceToDestination(options, conversions, report);
      break;
    case Mode::InPlace:
      ConvertAllInPlace(options, conversions, seen, report);
      break;
    case Mode::IntoFolder:
      ConvertAllInto(options, conversions, seen, report);
      break;
    case Mode::Check:
      break;
  }
  conversions.Complete();
  return report.ExitStatus();
}
