#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PathIdentity.h"
#include "ResolvePath.h"
#include "SystemCalls.h"

namespace {

std::optional<FileIdentity> RegularFileIdentity(int fd) {
  struct stat info;
  if (sys.fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return IdentityFromStat(info);
}

}  // namespace

// A run resolves each name once and keeps what it opened, so this is asked only where
// the run has no file yet; the name is resolved as every name is (ResolvePath.h).
std::optional<FileIdentity> IdentityOf(const std::string& path) {
  const ResolvedPath resolved = ResolvePath(AT_FDCWD, path, {});
  if (resolved.error != 0) return std::nullopt;
  return IdentityFromStat(resolved.info);
}

std::optional<FileIdentity> IdentityOfHandle(std::intptr_t handle) {
  struct stat info;
  if (sys.fstat(static_cast<int>(handle), &info) != 0) return std::nullopt;
  return IdentityFromStat(info);
}

std::optional<FileIdentity> IdentityOfStandardInput() { return RegularFileIdentity(STDIN_FILENO); }
std::optional<FileIdentity> IdentityOfStandardOutput() { return RegularFileIdentity(STDOUT_FILENO); }
std::optional<FileIdentity> IdentityOfStandardError() { return RegularFileIdentity(STDERR_FILENO); }

bool SameStreamFile(const std::optional<FileIdentity>& stream, const std::optional<FileIdentity>& other) {
  return stream && other && *stream == *other;
}
