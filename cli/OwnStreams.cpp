#include "OwnStreams.h"

std::optional<Failure> OwnStreamSkip(const std::string& path, const std::optional<FileIdentity>& file) {
  // Asked each time: the streams stay as they are, and a walk finds few files that could match.
  if (SameStreamFile(IdentityOfStandardOutput(), file)) return Failure{path, kOwnOutputReason};
  if (SameStreamFile(IdentityOfStandardError(), file)) return Failure{path, kOwnErrorReason};
  return std::nullopt;
}
