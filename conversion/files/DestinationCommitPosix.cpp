// POSIX: putting a destination's new file in place, or giving it up. Every step is done
// relative to the destination's folder, held open (FolderHandle).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FileAccess.h"
#include "FileIdentity.h"
#include "SystemCalls.h"
#include "TemporaryCleanup.h"
#include "TemporaryFile.h"

namespace {

constexpr const char* kChangedReason = "changed while it was being converted; left as it is";

}  // namespace

bool DestinationFile::FlushData() {
  const int fd = static_cast<int>(handle_);
  struct stat info;
  // Pipes, terminals and devices cannot be synced; a regular file of ours must reach the
  // disk. A stream is handed its bytes as by any filter: whoever opened it decides
  // whether they must be on disk, and syncing it could flush other writers' data too.
  const bool regular = ownsHandle_ && (replacing_ || (sys.fstat(fd, &info) == 0 && S_ISREG(info.st_mode)));
  if (regular && sys.fsync(fd) != 0) return Fail(errno);
  return true;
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
  // The name is made durable by syncing the folder; not every file system can.
  if (syncFolder) sys.fsync(static_cast<int>(folder_->Get()));
  Discard();
  return true;
}

// The old file's permissions, set after the last write; a named temporary file gets them
// only now.
bool DestinationFile::FinishMode() {
  if (modeSettled_ || sys.fchmod(static_cast<int>(handle_), targetMode_) == 0) return true;
  return Fail(errno);
}

// Whether the destination is still the version that was read, where one is expected;
// if not, it is left as it is now.
bool DestinationFile::StillAsRead() {
  if (!expected_) return true;
  struct stat now;
  const bool same =
      sys.fstatat(static_cast<int>(folder_->Get()), targetName_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(now.st_mode) && VersionFromStat(now) == *expected_;
  if (same) return true;
  Discard();
  changed_ = true;
  error_ = kChangedReason;
  return false;
}

bool DestinationFile::LinkNewFile() {
  return ::LinkNewFile(static_cast<int>(handle_), static_cast<int>(folder_->Get()), targetName_);
}

// Names the temporary file (if it has no name yet) and renames it over the destination.
// From the name to the rename no signal may end the program: it would leave the name.
bool DestinationFile::RenameIntoPlace() {
  const int fd = static_cast<int>(handle_), folder = static_cast<int>(folder_->Get());
  SignalsHeld held;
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
  writeBack_ = WriteBack();
  written_ = 0;
}
