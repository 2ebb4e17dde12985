// POSIX: putting a destination's new file in place, or giving it up. Every step is done
// relative to the destination's folder, held open (FolderHandle).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "ContentDigest.h"
#include "FileAccess.h"
#include "FileIdentity.h"
#include "OrderedLog.h"
#include "SystemCalls.h"
#include "TemporaryCleanup.h"
#include "TemporaryFile.h"

bool DestinationFile::FlushData() {
  const int fd = static_cast<int>(handle_);
  struct stat info;
  // Pipes, terminals and devices cannot be synced; a regular file of ours must reach the
  // disk. A stream is handed its bytes as by any filter: whoever opened it decides
  // whether they must be on disk, and syncing it could flush other writers' data too. A
  // file that cannot be looked at may be a regular file after all.
  if (ownsHandle_ && !replacing_ && sys.fstat(fd, &info) != 0) return Fail(errno);
  const bool regular = ownsHandle_ && (replacing_ || S_ISREG(info.st_mode));
  if (regular && sys.fsync(fd) != 0) return Fail(errno);
  return true;
}

// A file by itself. Two flushes in general: the data, then the folder after the rename,
// since a file system may bring the rename to disk before the data it names. Where the
// file system keeps one ordered log (OrderedLog.h), one is enough: the data is written
// out and waited for first, without a flush (sync_file_range, which also reports a
// failed write), so that its blocks and size are logged before the rename; the folder's
// flush then commits the log up to the rename, with everything logged before it, and the
// disk's cache flush of that commit takes the data written before it. A power loss
// before the commit leaves the old file; the power-loss tests replay both orders.
bool DestinationFile::Commit() {
#if defined(__linux__)
  if (replacing_ && HasOrderedLog(static_cast<int>(folder_->Get()))) {
    constexpr unsigned kWriteAndWait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (sys.syncFileRange(static_cast<int>(handle_), 0, 0, kWriteAndWait) != 0) return Fail(errno);
    return PutInPlace(true);
  }
#endif
  return FlushData() && PutInPlace(true);
}

bool DestinationFile::PutInPlace(bool syncFolder) {
  if (!replacing_) {
    // A stream or a device written directly: nothing to put in place.
    const bool closed = !ownsHandle_ || sys.close(static_cast<int>(handle_)) == 0;
    const int error = errno;
    handle_ = -1;
    ownsHandle_ = false;
    return closed || Fail(error);
  }
  if (!FinishMode() || !StillAsRead()) return false;
  // A new file takes its name directly, with no temporary name and no rename; should the
  // name have appeared meanwhile, it is replaced like any existing destination.
  const bool linked = unnamed_ && !targetExisted_ && LinkNewFile();
  if (!linked && !RenameIntoPlace()) return false;
  // The name is made durable by syncing the folder. A file system that cannot sync a
  // folder at all says EINVAL; any other failure leaves the rename perhaps not on disk.
  const bool synced = !syncFolder || sys.fsync(static_cast<int>(folder_->Get())) == 0 || errno == EINVAL;
  const int error = errno;
  Discard();
  if (synced) return true;
  error_ = {FileReason::FlushFailedInPlace, error};
  return false;
}

// The old file's permissions, set after the last write; a named temporary file gets them
// only now. The kernel drops a set-group-ID bit without a word where the user is not in
// the file's group, so what resulted is looked at: a mode that cannot be kept leaves the
// destination as it was.
bool DestinationFile::FinishMode() {
  if (modeSettled_) return true;
  const int fd = static_cast<int>(handle_);
  if (sys.fchmod(fd, targetMode_) != 0) return Fail(errno);
  if ((targetMode_ & (S_ISUID | S_ISGID)) == 0) return true;
  struct stat made;
  if (sys.fstat(fd, &made) != 0) return Fail(errno);
  if ((made.st_mode & 07777) == targetMode_) return true;
  return Fail({FileReason::ModeLost});
}

namespace {

// Whether the file name in folder is the file expected and holds bytes of the digest
// expected, read again whole, and still the version expected once read (a write while it
// was read again, to a part read already, changes its time stamps by now): 0 when it is,
// -1 when it is not (gone, a link now, another file or other bytes), or the errno of a
// step that failed, which tells neither.
int SameContent(int folder, const std::string& name, const FileVersion& expected, std::uint64_t digest) {
  const int fd = sys.openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return errno == ENOENT || errno == ELOOP ? -1 : errno;
  struct stat info;
  int error = sys.fstat(fd, &info) != 0 ? errno : 0;
  bool same = error == 0 && VersionFromStat(info) == expected;
  std::vector<std::uint8_t> buffer(same ? 1 << 16 : 0);
  std::uint64_t read = kDigestStart;
  for (ssize_t got = 1; same && error == 0 && got > 0;) {
    got = sys.read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR)
      got = 1;
    else if (got < 0)
      error = errno;
    else
      read = DigestBytes(read, buffer.data(), static_cast<std::size_t>(got));
  }
  if (same && error == 0) {
    error = sys.fstat(fd, &info) != 0 ? errno : 0;
    same = VersionFromStat(info) == expected;
  }
  sys.close(fd);
  return error != 0 ? error : same && read == digest ? 0 : -1;
}

}  // namespace

// Whether the destination is still the version that was read, where one is expected;
// if not, it is left as it is now. Where its time stamps cannot tell a change in the tick
// after the read, its bytes are read again.
bool DestinationFile::StillAsRead() {
  if (!expected_) return true;
  const int folder = static_cast<int>(folder_->Get());
  struct stat now;
  const bool found = sys.fstatat(folder, targetName_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  // A look that failed tells no change: it is a failure of its own.
  if (!found && errno != ENOENT) return Fail(errno);
  const bool same = found && S_ISREG(now.st_mode) && VersionFromStat(now) == *expected_;
  const int content =
      same && expectedDigest_ ? SameContent(folder, targetName_, *expected_, *expectedDigest_) : 0;
  if (content > 0) return Fail(content);
  if (same && content == 0) return true;
  changed_ = true;
  return Fail({FileReason::Changed});
}

bool DestinationFile::LinkNewFile() {
  return ::LinkNewFile(static_cast<int>(handle_), static_cast<int>(folder_->Get()), targetName_);
}

// Names the temporary file (if it has no name yet) and renames it over the destination.
// From the name to the rename no signal may end the program: it would leave the name.
bool DestinationFile::RenameIntoPlace() {
  const int fd = static_cast<int>(handle_), folder = static_cast<int>(folder_->Get());
  SignalsHeld held;
  // Asked again just before the name is made, as the flags may have been set since the
  // file was opened: a name that cannot be renamed or removed would stay behind.
  FileError flags;
  if (folder_->EntriesFixed(flags)) return Fail(EPERM);
  if (flags) return Fail(flags);
  if (unnamed_) {
    if (!NameTemporary(fd, folder, targetName_, temporary_)) return Fail(errno);
    unnamed_ = false;
  }
  if (sys.renameat(folder, temporary_.c_str(), folder, targetName_.c_str()) != 0) return Fail(errno);
  ForgetTemporary();
  temporary_.clear();
  return true;
}

void DestinationFile::Discard() {
  // The temporary name goes while the file is still open, so its lock outlives its name.
  if (replacing_ && !temporary_.empty()) {
    sys.unlinkat(static_cast<int>(folder_->Get()), temporary_.c_str(), 0);
    ForgetTemporary();
  }
  if (ownsHandle_ && handle_ >= 0) sys.close(static_cast<int>(handle_));
  handle_ = -1;
  ownsHandle_ = false;
  folder_.reset();
  replacing_ = false;
  unnamed_ = false;
  temporary_.clear();
  newFile_.reset();
  expected_.reset();
  expectedDigest_.reset();
  writeBack_ = WriteBack();
  written_ = 0;
}
