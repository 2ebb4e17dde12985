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
#include <climits>
#include <cstring>

#include "CopyAccess.h"
#include "FileAccess.h"
#include "SystemCalls.h"
#include "TemporaryCleanup.h"
#include "TemporaryFile.h"

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on following symbolic links

std::string Folder(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from path to the file they finally name, which need not exist.
bool ResolveLinks(std::string path, std::string& resolved, int& error) {
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat info;
    if (sys.fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) {
      resolved = path;
      return true;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = sys.readlinkat(AT_FDCWD, path.c_str(), link.data(), link.size());
    if (length < 0) {
      error = errno;
      return false;
    }
    link.resize(static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : Folder(path) + "/" + link;
  }
  error = ELOOP;
  return false;
}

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

bool DestinationFile::Fail(int error) {
  Discard();
  error_ = std::strerror(error);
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

// Finds the file that path finally names and opens its folder. A destination that is no
// regular file is opened here to be written directly.
bool DestinationFile::ResolveTarget(const std::string& path, bool followLink) {
  // One lstat tells the common cases, a new file and a plain file; only a link needs more.
  struct stat info;
  int found = sys.fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW);
  const bool link = found == 0 && S_ISLNK(info.st_mode);
  if (link && !followLink) return Fail(ELOOP);
  if (link) found = sys.fstatat(AT_FDCWD, path.c_str(), &info, 0);
  if (found != 0 && errno != ENOENT) return Fail(errno);
  if (found == 0 && S_ISDIR(info.st_mode)) return Fail(EISDIR);
  if (found == 0 && !S_ISREG(info.st_mode)) {
    // A device, a pipe or a socket cannot be replaced; it takes the bytes as they come,
    // through the name given (/dev/null, a named pipe). Without followLink the name was
    // found by a walk, and a pipe there was swapped in: it must not hold the program up
    // waiting for a reader.
    const int fd = sys.openat(AT_FDCWD, path.c_str(),
                              O_WRONLY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW | O_NONBLOCK), 0);
    if (fd < 0) return Fail(errno);
    handle_ = fd;
    ownsHandle_ = true;
    return true;
  }
  int error = 0;
  target_ = path;
  // The link stays; the file it finally names is replaced, or made if it is missing.
  if (link && !ResolveLinks(path, target_, error)) return Fail(error);
  targetName_ = BaseName(target_);
  std::string reason;
  folder_ = OpenFolder(Folder(target_), reason);
  if (folder_) return true;
  Discard();
  error_ = reason;
  return false;
}

// Creates the temporary file for targetName_ in folder_, with what the old file had.
bool DestinationFile::CreateReplacement() {
  const int folder = static_cast<int>(folder_->Get());
  struct stat info;
  targetExisted_ = sys.fstatat(folder, targetName_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!targetExisted_ && errno != ENOENT) return Fail(errno);
  if (targetExisted_) {
    foundLink_ = S_ISLNK(info.st_mode);
    if (foundLink_) return Fail(ELOOP);
    if (S_ISDIR(info.st_mode)) return Fail(EISDIR);
    // Found by a walk as a regular file, now something else: it must not hold the program
    // up waiting for a reader.
    if (!S_ISREG(info.st_mode)) return Fail(ENXIO);
    if (sys.faccessat(folder, targetName_.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
    // The rename would fail, and the temporary name could not be removed.
    if (folder_->EntriesFixed()) return Fail(EPERM);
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
    if (sys.fchown(fd, owner, group) != 0) {
      const int error = errno;
      Discard();
      error_ = std::string("its owner and group cannot be kept: ") + std::strerror(error);
      return false;
    }
    modeSettled_ = false;  // a change of owner clears the set-id bits
  }
  // The old file's attributes are read through a descriptor of it, never through a name.
  const int from = OpenOld(static_cast<int>(folder_->Get()), targetName_, old);
  if (from < 0) return Fail(errno);
  const int error = CopyAccess(from, fd);
  sys.close(from);
  return error == 0 || Fail(error);
}

bool DestinationFile::Reserve(std::int64_t size) {
#if defined(__linux__)
  if (replacing_ && size > 0 && sys.fallocate(static_cast<int>(handle_), 0, 0, size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    error_ = std::strerror(errno);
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

bool DestinationFile::Write(const std::uint8_t* data, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    // A temporary file is written up to each piece's end, then the piece goes to disk.
    const std::int64_t room = replacing_ ? writeBack_.PieceEnd() - written_ : kMostPerWrite;
    const std::size_t ask = static_cast<std::size_t>(std::min({count - done, room, kMostPerWrite}));
    const ssize_t put = sys.write(static_cast<int>(handle_), data + done, ask);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error_ = std::strerror(put < 0 ? errno : EIO);
      return false;
    }
    done += put;
    written_ += put;
    if (replacing_ && !writeBack_.Advance(handle_, written_, error_)) return false;
  }
  return true;
}
