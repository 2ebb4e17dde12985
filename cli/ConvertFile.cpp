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

// Converts source into destination, which is left open for the caller to commit. On
// failure the destination's temporary file goes when it is destroyed.
std::optional<Failure> ConvertUncommitted(const std::string& sourcePath, const std::string& destinationPath,
                                          std::intptr_t sourceHandle, bool followDestinationLink,
                                          DestinationFile& destination) {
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

  const bool destinationOpened = destinationPath == kStandardStream
                                     ? destination.OpenStandardOutput()
                                     : destination.Open(destinationPath, followDestinationLink);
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

std::optional<Failure> ConvertFile(const std::string& sourcePath, const std::string& destinationPath,
                                   std::intptr_t sourceHandle, bool followDestinationLink) {
  DestinationFile destination;
  if (auto failure =
          ConvertUncommitted(sourcePath, destinationPath, sourceHandle, followDestinationLink, destination))
    return failure;
  if (!destination.Commit()) return Failure{DestinationName(destinationPath), destination.Error()};
  return std::nullopt;
}

void ConvertFileInBatch(DurableBatch& batch, const std::string& sourcePath,
                        const std::string& destinationPath, std::intptr_t sourceHandle,
                        bool followDestinationLink,
                        const std::function<void(const std::optional<Failure>&)>& done) {
  auto destination = std::make_unique<DestinationFile>();
  if (auto failure =
          ConvertUncommitted(sourcePath, destinationPath, sourceHandle, followDestinationLink, *destination))
    return done(failure);
  const std::string name = DestinationName(destinationPath);
  const std::int64_t bytes = destination->Written();
  batch.Add(std::move(destination), bytes, [name, done](const std::string& reason) {
    done(reason.empty() ? std::nullopt : std::optional<Failure>(Failure{name, reason}));
  });
}
