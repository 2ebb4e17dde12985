#include <sys/stat.h>
#include <unistd.h>

#include "PathIdentity.h"

namespace {

std::optional<FileIdentity> RegularFileIdentity(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return IdentityFromStat(info);
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return IdentityFromStat(info);
}

std::optional<FileIdentity> IdentityOfHandle(std::intptr_t handle) {
  struct stat info;
  if (fstat(static_cast<int>(handle), &info) != 0) return std::nullopt;
  return IdentityFromStat(info);
}

std::optional<FileIdentity> IdentityOfStandardInput() { return RegularFileIdentity(STDIN_FILENO); }
std::optional<FileIdentity> IdentityOfStandardOutput() { return RegularFileIdentity(STDOUT_FILENO); }
std::optional<FileIdentity> IdentityOfStandardError() { return RegularFileIdentity(STDERR_FILENO); }

bool SameStreamFile(const std::optional<FileIdentity>& stream, const std::optional<FileIdentity>& other) {
  return stream && other && *stream == *other;
}
