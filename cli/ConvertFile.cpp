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

std::optional<Failure> ConvertFile(const std::string& sourcePath, const std::string& destinationPath) {
  SourceFile source;
  const bool sourceOpened =
      sourcePath == kStandardStream ? source.OpenStandardInput() : source.Open(sourcePath);
  if (!sourceOpened) return Failure{SourceName(sourcePath), source.Error()};

  DestinationFile destination;
  const bool destinationOpened = destinationPath == kStandardStream ? destination.OpenStandardOutput()
                                                                    : destination.Open(destinationPath);
  if (!destinationOpened) return Failure{DestinationName(destinationPath), destination.Error()};

  // On failure the destination's destructor removes its temporary file.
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
  if (!destination.Commit()) return Failure{DestinationName(destinationPath), destination.Error()};
  return std::nullopt;
}
