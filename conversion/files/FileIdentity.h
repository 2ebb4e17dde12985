// What makes a file the same file, and what it was when it was read.
#pragma once

#include <compare>
#include <cstdint>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

// What makes a file the same file whatever name reaches it: its device and inode on
// POSIX, its volume serial number and file index on Windows (HandleWin32.h).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// What a file was when it was read: a change by another program since then shows in one
// of these (times in nanoseconds; "changed" is the inode's change time on POSIX, which
// any chmod, chown, write or rename moves on, and the change time on Windows).
struct FileVersion {
  FileIdentity identity;
  std::int64_t size = -1;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  bool operator==(const FileVersion&) const = default;
};

#if !defined(_WIN32)
// POSIX: the one reading of a stat's identity and version.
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
#endif
