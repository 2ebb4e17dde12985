// POSIX: a file's identity and version as the system's stat gives them.
#pragma once

#include <sys/stat.h>

#include "FileAccess.h"

inline FileIdentity IdentityFromStat(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

inline FileVersion VersionFromStat(const struct stat& info) {
  const auto nanoseconds = [](const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  };
  return {IdentityFromStat(info), static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim),
          nanoseconds(info.st_ctim)};
}
