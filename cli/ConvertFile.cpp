#include "ConvertFile.h"

#include "FileAccess.h"
#include "Options.h"
#include "StreamConversion.h"

std::string SourceName(const std::string& source) {
  return source == kStandardStream ? "standard input" : source;
}

std::string DestinationName(const std::string& destination) {
  return destination == kStandardStream ? "standard output" : destination;
}

namespace {

// Converts source into destination, which is left open for the caller to commit. On
// failure the destination's temporary file goes when it is destroyed.
std::optional<Failure> ConvertUncommitted(const std::string& sourcePath, const std::string& destinationPath,
                                          DestinationFile& destination) {
  SourceFile source;
  const bool sourceOpened =
      sourcePath == kStandardStream ? source.OpenStandardInput() : source.Open(sourcePath);
  if (!sourceOpened) return Failure{SourceName(sourcePath), source.Error()};

  const bool destinationOpened = destinationPath == kStandardStream ? destination.OpenStandardOutput()
                                                                    : destination.Open(destinationPath);
  if (!destinationOpened) return Failure{DestinationName(destinationPath), destination.Error()};

  switch (EnDecodeStream(source, destination)) {
    case StreamFailure::Source:
      return Failure{SourceName(sourcePath), source.Error()};
    case StreamFailure::Destination:
      return Failure{DestinationName(destinationPath), destination.Error()};
    case StreamFailure::None:
      break;
  }
  // Windows replaces a file only once nobody has it open, and the source may be it.
  source.Close();
  return std::nullopt;
}

}  // namespace

std::optional<Failure> ConvertFile(const std::string& sourcePath, const std::string& destinationPath) {
  DestinationFile destination;
  if (auto failure = ConvertUncommitted(sourcePath, destinationPath, destination)) return failure;
  if (!destination.Commit()) return Failure{DestinationName(destinationPath), destination.Error()};
  return std::nullopt;
}

void ConvertFileInBatch(DurableBatch& batch, const std::string& sourcePath,
                        const std::string& destinationPath,
                        const std::function<void(const std::optional<Failure>&)>& done) {
  auto destination = std::make_unique<DestinationFile>();
  if (auto failure = ConvertUncommitted(sourcePath, destinationPath, *destination)) return done(failure);
  const std::string name = DestinationName(destinationPath);
  const std::int64_t bytes = destination->Written();
  batch.Add(std::move(destination), bytes, [name, done](const std::string& reason) {
    done(reason.empty() ? std::nullopt : std::optional<Failure>(Failure{name, reason}));
  });
}
