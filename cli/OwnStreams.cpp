#include "OwnStreams.h"

std::optional<Failure> OwnStreamSkip(const std::string& path, const std::optional<FileIdentity>& file) {
  // Asked once per run, not once per file: the standard streams stay what they are while
  // the run lasts, and this is on the path of every file converted.
  static const std::optional<FileIdentity> output = IdentityOfStandardOutput();
  static const std::optional<FileIdentity> error = IdentityOfStandardError();
  if (SameStreamFile(output, file)) return Failure{path, kOwnOutputReason};
  if (SameStreamFile(error, file)) return Failure{path, kOwnErrorReason};
  return std::nullopt;
}
