// POSIX: replacing a destination, from finding it to its new content written (the rename
// is in DestinationCommitPosix.cpp). Every step from the creation of the temporary file to
// the rename is done relative to the destination's folder, held open (FolderHandle), and
// to the destination's name in it: a folder renamed or swapped for a link meanwhile never
// redirects a write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "CopyAccess.h"
#include "FileAccess.h"
#include "ResolvePath.h"
#include "SystemCalls.h"
#include "TemporaryCleanup.h"
#include "TemporaryFile.h"

namespace {

// Opens the existing file name in folder to read its attributes: for reading, or for
// writing where only that is allowed (the replacement needs it writable anyway). Neither
// changes the file. -1 with errno if it cannot be opened, or is no longer the regular file
// looked at (then ENOENT, as if it had gone).
int OpenOld(int folder, const std::string& name, const struct stat& looked) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = sys.openat(folder, name.c_str(), O_RDONLY | kFlags, 0);
  if (fd < 0 && errno == EACCES) fd = sys.openat(folder, name.c_str(), O_WRONLY | kFlags, 0);
  if (fd < 0) return -1;
  struct stat opened;
  const int error = sys.fstat(fd, &opened) != 0                            ? errno
                    : IdentityFromStat(opened) != IdentityFromStat(looked) ? ENOENT
                                                                           : 0;
  if (error == 0) return fd;
  sys.close(fd);
  errno = error;
  return -1;
}

}  // namespace

DestinationFile::~DestinationFile() { Discard(); }

bool DestinationFile::Fail(int error) { return Fail(SystemError(error)); }

bool DestinationFile::Fail(FileError error) {
  Discard();
  error_ = std::move(error);
  return false;
}

bool DestinationFile::Open(const std::string& path, bool followLink) {
  Discard();
  changed_ = false;
  if (path.empty()) return Fail(ENOENT);
  if (!ResolveTarget(path, followLink)) return false;
  return handle_ >= 0 || CreateReplacement();
}

bool DestinationFile::OpenIn(const SharedFolder& folder, const std::string& name) {
  Discard();
  changed_ = foundLink_ = false;
  folder_ = folder;
  target_ = targetName_ = name;
  return CreateReplacement();
}

bool DestinationFile::OpenStandardOutput() { return OpenDescriptor(STDOUT_FILENO); }

bool DestinationFile::OpenDescriptor(std::intptr_t handle) {
  Discard();
  changed_ = false;
  handle_ = handle;
  ownsHandle_ = false;
  return true;
}

// Finds the file that path finally names (ResolvePath.h: every link judged on what was
// opened) and holds its folder open. A destination that is no regular file is opened here
// to be written directly.
bool DestinationFile::ResolveTarget(const std::string& path, bool followLink) {
  ResolveRule rule;
  rule.followLast = followLink;
  rule.lastMayBeMissing = rule.wantFolder = true;
  ResolvedPath resolved = ResolvePath(AT_FDCWD, path, rule);
  if (resolved.error != 0) return Fail(resolved.error);
  const bool found = resolved.file.Get() >= 0;
  if (found && S_ISDIR(resolved.info.st_mode)) return Fail(EISDIR);
  if (found && !S_ISREG(resolved.info.st_mode)) return OpenSpecial(path, followLink, &resolved.info);
  // A link stays; the file it finally names is replaced, or made if it is missing.
  targetName_ = resolved.name;
  folder_ = std::move(resolved.folder);
  return true;
}

// A device, a pipe or a socket cannot be replaced; it takes the bytes as they come
// (/dev/null, a named pipe), opened through the same rules as it was found. Should the
// name lead to another file by now, nothing is written. Without followLink the name was
// found by a walk, and a pipe there was swapped in: it must not hold the program up
// waiting for a reader.
bool DestinationFile::OpenSpecial(const std::string& path, bool followLink, const void* foundInfo) {
  const auto& found = *static_cast<const struct stat*>(foundInfo);
  ResolveRule rule;
  rule.followLast = followLink;
  rule.openFlags = O_WRONLY | O_NOCTTY | (followLink ? 0 : O_NONBLOCK);
  ResolvedPath opened = ResolvePath(AT_FDCWD, path, rule);
  if (opened.error != 0) return Fail(opened.error);
  if (IdentityFromStat(opened.info) != IdentityFromStat(found)) return Fail(FileReason::ChangedWhileOpened);
  handle_ = opened.file.Release();
  ownsHandle_ = true;
  return true;
}

// Creates the temporary file for targetName_ in folder_, with what the old file had.
bool DestinationFile::CreateReplacement() {
  const int folder = static_cast<int>(folder_->Get());
  struct stat info;
  targetExisted_ = sys.fstatat(folder, targetName_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!targetExisted_ && errno != ENOENT) return Fail(errno);
  // A file converted onto itself that is gone by now was removed meanwhile: it is not
  // made again, with an access of its own.
  if (!targetExisted_ && oldIdentity_) return Fail(FileReason::Changed);
  if (targetExisted_) {
    foundLink_ = S_ISLNK(info.st_mode);
    if (foundLink_) return Fail(ELOOP);
    if (S_ISDIR(info.st_mode)) return Fail(EISDIR);
    // Found by a walk as a regular file, now something else: it must not hold the program
    // up waiting for a reader.
    if (!S_ISREG(info.st_mode)) return Fail(ENXIO);
    if (sys.faccessat(folder, targetName_.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
    // The rename would fail, and the temporary name could not be removed.
    FileError flags;
    if (folder_->EntriesFixed(flags)) return Fail(EPERM);
    if (flags) return Fail(flags);
  }
  // A new file gets 0666 less the umask from the kernel (and the folder's default ACL). A
  // replacement takes the old file's permissions: an unnamed file from the start, as
  // nobody can reach it yet; a named one starts private and gets them once complete.
  targetMode_ = targetExisted_ ? info.st_mode & 07777 : 0;
  const mode_t mode = targetExisted_ ? targetMode_ : 0666;
  const int fd =
      CreateTemporary(folder, targetName_, mode, targetExisted_ ? 0600 : 0666, unnamed_, temporary_);
  if (fd < 0) return Fail(errno);
  handle_ = fd;
  ownsHandle_ = true;
  replacing_ = true;
  struct stat made;
  if (sys.fstat(fd, &made) != 0) return Fail(errno);
  newFile_ = IdentityFromStat(made);
  modeSettled_ = true;
  if (!targetExisted_) return true;
  // Writing clears the set-id bits where the writer may not keep them: they are set again
  // after the last write.
  modeSettled_ = (made.st_mode & 07777) == targetMode_ && (targetMode_ & (S_ISUID | S_ISGID)) == 0;
  return KeepAccess(&info, &made);
}

// Gives the temporary file the old file's owner, group, ACL and attributes, or fails.
bool DestinationFile::KeepAccess(const void* oldInfo, const void* madeInfo) {
  const auto& old = *static_cast<const struct stat*>(oldInfo);
  const auto& made = *static_cast<const struct stat*>(madeInfo);
  const int fd = static_cast<int>(handle_);
  if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
    const uid_t owner = made.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1);
    const gid_t group = made.st_gid != old.st_gid ? old.st_gid : static_cast<gid_t>(-1);
    if (sys.fchown(fd, owner, group) != 0) return Fail({FileReason::OwnerLost, errno});
    modeSettled_ = false;  // a change of owner clears the set-id bits
  }
  // The old file's attributes are read through a descriptor of it, never through a name:
  // the one open already where the name still leads to its file, else one opened now.
  const bool openAlready = oldFile_ != -1 && oldIdentity_ == IdentityFromStat(old);
  const int from =
      openAlready ? static_cast<int>(oldFile_) : OpenOld(static_cast<int>(folder_->Get()), targetName_, old);
  if (from < 0) return Fail(errno);
  const int error = CopyAccess(from, fd);
  if (!openAlready) sys.close(from);
  return error == 0 || Fail(error);
}

bool DestinationFile::Reserve(std::int64_t size) {
#if defined(__linux__)
  if (replacing_ && size > 0 && sys.fallocate(static_cast<int>(handle_), 0, 0, size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    error_ = SystemError(errno);
    return false;
  }
#else
  (void)size;
#endif
  return true;
}

// The most one write hands the system. The system copies a write into its cache in one go,
// and a 2 MiB write there cost five times the system time of the same bytes in 256 KiB
// writes (measured on Linux 6.18, ext4: 530 ms against 90 ms for 256 MiB, nearly all of
// it in that copy), while reads still fill the whole 2 MiB piece (StreamConversion.h).
constexpr std::int64_t kMostPerWrite = std::int64_t{256} << 10;

std::int64_t DestinationFile::PipeCapacity() const {
  if (replacing_ || handle_ < 0) return 0;
  const int size = sys.pipeSize(static_cast<int>(handle_));
  return size > 0 ? size : 0;  // no pipe, or one that cannot tell: whole chunks
}

bool DestinationFile::Write(const std::uint8_t* data, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    // A temporary file is written up to each piece's end, then the piece goes to disk.
    const std::int64_t room = replacing_ ? writeBack_.PieceEnd() - written_ : kMostPerWrite;
    const std::size_t ask = static_cast<std::size_t>(std::min({count - done, room, kMostPerWrite}));
    const ssize_t put = sys.write(static_cast<int>(handle_), data + done, ask);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error_ = SystemError(put < 0 ? errno : EIO);
      return false;
    }
    done += put;
    written_ += put;
    if (replacing_ && !writeBack_.Advance(handle_, written_, error_)) return false;
  }
  return true;
}
