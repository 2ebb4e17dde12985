// POSIX: reading a file. Files are opened without any translation: on POSIX bytes are bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

#include "ContentDigest.h"
#include "FileAccess.h"
#include "ResolvePath.h"
#include "StampTick.h"
#include "SystemCalls.h"

namespace {

// Whether the file was changed within a tick of its time stamps before now: a write a
// moment later could then leave them as they are.
bool ChangedJustNow(int fd, const FileVersion& version) {
  // The age is measured from the later of the two stamps. With changed 1.00 s and modified 1.05 s
  // before now, age is 1.00 s.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t nanoseconds = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  const std::int64_t age = std::min(nanoseconds - version.changed, nanoseconds - version.modified);
  // An age of two seconds or more is past any tick, so fstatfs is never asked. A negative age
  // means a stamp ahead of this clock, and it counts as just changed. An age of 50 ms on a file
  // system with a 100 ms tick also counts as just changed.
  if (age >= kCoarsestTick) return false;
  return age < 0 || age < StampTick(fd, version);
}

}  // namespace

SourceFile::~SourceFile() { Close(); }

void SourceFile::NoteVersion(const FileVersion& version) { version_ = version; }

void SourceFile::KeepDigest() {
  const auto version = Version();
  // Only here does digest_ start, so ReadAvailable then folds every byte read into it. Otherwise
  // no digest is kept and reading costs nothing extra.
  if (version && ChangedJustNow(static_cast<int>(handle_), *version)) digest_ = kDigestStart;
}

// The name becomes a file through the resolver, as every name does: each link on the way
// judged by the sticky-folder rule (ResolvePath.h).
bool SourceFile::Open(const std::string& path) {
  Close();
  ResolveRule rule;
  rule.openFlags = O_RDONLY;
  ResolvedPath resolved = ResolvePath(AT_FDCWD, path, rule);
  const struct stat& info = resolved.info;
  // The resolver's own error wins. A folder that opened without error still fails, as EISDIR.
  const int error = resolved.error != 0 ? resolved.error : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (error != 0) {
    error_ = SystemError(error);
    return false;
  }
  handle_ = resolved.file.Release();
  ownsHandle_ = true;
  // A pipe or device gets -1, which Size() treats as unknown, so it asks fstat again.
  size_ = S_ISREG(info.st_mode) ? info.st_size : -1;
  if (S_ISREG(info.st_mode)) NoteVersion(VersionFromStat(info));
  // This is marked as asked even when no version was noted, so Version() never runs fstat for a
  // file that is not regular.
  versionAsked_ = true;
  return true;
}

void SourceFile::Adopt(std::intptr_t handle, std::int64_t size, std::optional<FileVersion> version) {
  Close();
  handle_ = handle;
  ownsHandle_ = true;
  // A negative size leaves size_ empty, since Close reset it, so Size() falls back to fstat.
  if (size >= 0) size_ = size;
  if (version) NoteVersion(*version);
  // Without a given version, Version() asks fstat once, on its first call.
  versionAsked_ = version.has_value();
}

std::optional<FileVersion> SourceFile::Version() {
  struct stat info;
  // Only an owned handle is looked at, so standard input never has a version. A failed fstat is
  // not retried, since versionAsked_ is set regardless.
  if (!versionAsked_ && ownsHandle_ && sys.fstat(static_cast<int>(handle_), &info) == 0 &&
      S_ISREG(info.st_mode))
    NoteVersion(VersionFromStat(info));
  versionAsked_ = true;
  return version_;
}

bool SourceFile::OpenStandardInput() {
  Close();
  handle_ = STDIN_FILENO;
  // The handle is not owned, so Close() leaves descriptor 0 open.
  ownsHandle_ = false;
  return true;
}

std::int64_t SourceFile::Size() {
  // A size cached by Open or Adopt wins. Otherwise fstat runs on every call, and anything but a
  // regular file reports SizeUnknown.
  if (size_ && *size_ >= 0) return *size_;
  struct stat info;
  if (sys.fstat(static_cast<int>(handle_), &info) != 0) {
    error_ = SystemError(errno);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    error_ = {FileReason::SizeUnknown};
    return -1;
  }
  return info.st_size;
}

std::int64_t SourceFile::ReadAvailable(std::uint8_t* buffer, std::int64_t count) {
  // At most 1 GiB is asked per call, so the count fits in ssize_t. A read interrupted by a signal
  // is retried.
  const std::size_t ask = static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 30));
  ssize_t got;
  do got = sys.read(static_cast<int>(handle_), buffer, ask);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    error_ = SystemError(errno);
    return -1;
  }
  // The digest covers exactly the bytes read, in order. A read of 0 at the end adds nothing.
  if (digest_) digest_ = DigestBytes(*digest_, buffer, static_cast<std::size_t>(got));
  return got;
}

std::int64_t SourceFile::Read(std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  // The loop stops early only at end of data, so a result below count means the end was reached. A
  // failure returns -1 and drops what was already read.
  while (done < count) {
    const std::int64_t got = ReadAvailable(buffer + done, count - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

void SourceFile::Close() {
  // Every field returns to its unopened state, so the same object can be opened again.
  if (ownsHandle_ && handle_ >= 0) sys.close(static_cast<int>(handle_));
  handle_ = -1;
  ownsHandle_ = false;
  size_.reset();
  version_.reset();
  versionAsked_ = false;
  digest_.reset();
}
