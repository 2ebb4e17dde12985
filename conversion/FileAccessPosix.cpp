// POSIX file access. Files are opened without any translation: on POSIX bytes are bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "CopyAccess.h"
#include "FileAccess.h"
#include "TemporaryCleanup.h"
#include "TemporaryName.h"

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on following symbolic links

std::string Reason(int error) { return std::strerror(error); }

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
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      resolved = path;
      return true;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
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

bool Failed(std::string& reason, int error) {
  reason = Reason(error);
  return false;
}

constexpr int kNameAttempts = 100;

// A new named temporary file for target in folder; its name goes to name.
int CreateNamedTemporary(int folder, const std::string& target, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    SignalsHeld held;
    name = TemporaryName(BaseName(target));
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      RegisterTemporary(folder, name.c_str());
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// A new temporary file without a name (O_TMPFILE), or -1 with errno. Naming it later goes
// through /proc/self/fd, so without /proc (a bare chroot) a named file is used instead.
int CreateUnnamedTemporary(int folder, mode_t mode) {
#if defined(O_TMPFILE)
  static const bool procMounted = access("/proc/self/fd", X_OK) == 0;  // once per run
  if (!procMounted) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
  (void)folder;
  (void)mode;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Whether a failed O_TMPFILE means only that the file system or kernel lacks it.
bool UnnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Links the unnamed file fd under name in folder. linkat with AT_EMPTY_PATH spares the
// lookup through /proc, but the kernel may allow it only to a process that can search
// every folder (CAP_DAC_READ_SEARCH); once /proc has done what it refused, /proc is used
// for the rest of the run.
bool LinkOpenFile(int fd, int folder, const char* name) {
  static bool emptyPathRefused = false;
  if (!emptyPathRefused) {
    if (linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) != 0) return false;
  emptyPathRefused = true;
  return true;
}

// Gives the unnamed file fd the name of a file that does not exist yet.
bool LinkUnnamed(int fd, int folder, const std::string& name) {
  return LinkOpenFile(fd, folder, name.c_str());
}

// Gives the unnamed file fd a temporary name in folder, for the rename into place.
bool NameUnnamed(int fd, int folder, const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    SignalsHeld held;
    name = TemporaryName(BaseName(target));
    if (LinkOpenFile(fd, folder, name.c_str())) {
      RegisterTemporary(folder, name.c_str());
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// The folder at path, opened once for all the destinations in it that are open at the same
// time: a run puts file after file into one folder, and finding the folder by its path for
// each would cost about as much as writing a small file. The descriptor is closed with the
// last destination that holds it. Null with errno if the folder cannot be opened.
std::shared_ptr<const int> OpenFolder(const std::string& path) {
  static std::mutex guard;  // conversions may run on several threads
  static std::string lastPath;
  static std::weak_ptr<const int> last;
  const std::lock_guard<std::mutex> lock(guard);
  if (path == lastPath)
    if (auto held = last.lock()) return held;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::shared_ptr<const int> held(new int(fd), [](const int* folder) {
    close(*folder);
    delete folder;
  });
  lastPath = path;
  last = held;
  return held;
}

thread_local int heldDepth = 0;  // SignalsHeld alive on this thread
thread_local sigset_t heldPrevious;

}  // namespace

SignalsHeld::SignalsHeld() {
  if (heldDepth++ > 0) return;
  // Every signal that can wait: one that ends the program without a handler of ours (an
  // alarm, SIGUSR1) must not strike between a temporary name and its rename either.
  sigset_t held;
  sigfillset(&held);
  pthread_sigmask(SIG_BLOCK, &held, &heldPrevious);
}

SignalsHeld::~SignalsHeld() {
  if (--heldDepth == 0) pthread_sigmask(SIG_SETMASK, &heldPrevious, nullptr);
}

SourceFile::~SourceFile() { Close(); }

bool SourceFile::Open(const std::string& path) {
  Close();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = Reason(errno);
    return false;
  }
  struct stat info;
  const int error = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (error != 0) {
    error_ = Reason(error);
    close(fd);
    return false;
  }
  handle_ = fd;
  ownsHandle_ = true;
  size_ = S_ISREG(info.st_mode) ? info.st_size : -1;
  return true;
}

void SourceFile::Adopt(std::intptr_t handle, std::int64_t size) {
  Close();
  handle_ = handle;
  ownsHandle_ = true;
  if (size >= 0) size_ = size;
}

bool SourceFile::OpenStandardInput() {
  Close();
  handle_ = STDIN_FILENO;
  ownsHandle_ = false;
  return true;
}

std::int64_t SourceFile::Size() {
  if (size_ && *size_ >= 0) return *size_;
  struct stat info;
  if (fstat(static_cast<int>(handle_), &info) != 0) {
    error_ = Reason(errno);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    error_ = "size unknown: not a regular file";
    return -1;
  }
  return info.st_size;
}

std::int64_t SourceFile::Read(std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const std::size_t ask = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30));
    const ssize_t got = read(static_cast<int>(handle_), buffer + done, ask);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_ = Reason(errno);
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void SourceFile::Close() {
  if (ownsHandle_ && handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
  ownsHandle_ = false;
  size_.reset();
}

DestinationFile::~DestinationFile() { Discard(); }

bool DestinationFile::Open(const std::string& path, bool followLink) {
  Discard();
  if (path.empty()) return Failed(error_, ENOENT);
  // One lstat tells the common cases, a new file and a plain file; only a link needs more.
  struct stat info;
  int found = lstat(path.c_str(), &info);
  const bool link = found == 0 && S_ISLNK(info.st_mode);
  if (link && !followLink) return Failed(error_, ELOOP);
  if (link) found = stat(path.c_str(), &info);
  if (found != 0 && errno != ENOENT) return Failed(error_, errno);
  if (found == 0) {
    if (S_ISDIR(info.st_mode)) return Failed(error_, EISDIR);
    if (!S_ISREG(info.st_mode)) {
      // A device, a pipe or a socket cannot be replaced; it takes the bytes as they come,
      // through the name given (/dev/stdout and /proc/self/fd/N reach the open stream).
      // Without followLink the name was found by a walk, and a pipe there was swapped in:
      // it must not hold the program up waiting for a reader.
      const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW | O_NONBLOCK));
      if (fd < 0) return Failed(error_, errno);
      handle_ = fd;
      ownsHandle_ = true;
      return true;
    }
  }
  int error = 0;
  target_ = path;
  targetExisted_ = found == 0;
  if (link) {
    // The link stays; the file it finally names is replaced, or made if it is missing.
    if (!ResolveLinks(path, target_, error)) return Failed(error_, error);
    targetExisted_ = stat(target_.c_str(), &info) == 0;
    if (!targetExisted_ && errno != ENOENT) return Failed(error_, errno);
    if (targetExisted_ && S_ISDIR(info.st_mode)) return Failed(error_, EISDIR);
  }
  if (targetExisted_ && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
    return Failed(error_, errno);

  folder_ = OpenFolder(Folder(target_));
  if (!folder_) return Failed(error_, errno);
  const int folder = *folder_;
  // A new file gets 0666 less the umask from the kernel (and the folder's default ACL). A
  // replacement takes the old file's permissions: an unnamed file from the start, as
  // nobody can reach it yet; a named one starts private and gets them afterwards.
  const mode_t wanted = targetExisted_ ? info.st_mode & 07777 : 0666;
  int fd = CreateUnnamedTemporary(folder, wanted);
  unnamed_ = fd >= 0;
  if (fd < 0 && UnnamedUnsupported(errno))
    fd = CreateNamedTemporary(folder, target_, targetExisted_ ? 0600 : 0666, temporary_);
  if (fd < 0) {
    error = errno;
    Discard();
    return Failed(error_, error);
  }
  handle_ = fd;
  ownsHandle_ = true;
  replacing_ = true;
  struct stat made;
  if (fstat(fd, &made) != 0) {
    error = errno;
    Discard();
    return Failed(error_, error);
  }
  newFile_ = FileIdentity{static_cast<std::uint64_t>(made.st_dev), static_cast<std::uint64_t>(made.st_ino)};
  if (!targetExisted_) return true;
  static const bool root = geteuid() == 0;  // once per run, and only when it matters
  const bool chowned = (made.st_uid != info.st_uid || made.st_gid != info.st_gid) && root;
  if (chowned && fchown(fd, info.st_uid, info.st_gid) != 0) {
    // Keeping the owner is a courtesy; the content is what matters.
  }
  // A change of owner clears the set-user and set-group bits, and the umask may have taken
  // some bits away.
  if ((chowned || (made.st_mode & 07777) != (info.st_mode & 07777)) && fchmod(fd, info.st_mode & 07777) != 0)
    error = errno;
  if (error == 0) error = CopyAccess(target_.c_str(), fd);
  if (error != 0) {
    Discard();
    return Failed(error_, error);
  }
  return true;
}

bool DestinationFile::OpenStandardOutput() {
  Discard();
  handle_ = STDOUT_FILENO;
  ownsHandle_ = false;
  return true;
}

bool DestinationFile::Reserve(std::int64_t size) {
#if defined(__linux__)
  if (replacing_ && size > 0 && fallocate(static_cast<int>(handle_), 0, 0, size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    error_ = Reason(errno);
    return false;
  }
#else
  (void)size;
#endif
  return true;
}

bool DestinationFile::Write(const std::uint8_t* data, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    // A temporary file is written up to each piece's end, then the piece goes to disk.
    const std::int64_t room = replacing_ ? writeBack_.PieceEnd() - written_ : std::int64_t{1} << 30;
    const std::size_t ask = static_cast<std::size_t>(std::min(count - done, room));
    const ssize_t put = write(static_cast<int>(handle_), data + done, ask);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error_ = Reason(put < 0 ? errno : EIO);
      return false;
    }
    done += put;
    written_ += put;
    if (replacing_ && !writeBack_.Advance(handle_, written_, error_)) return false;
  }
  return true;
}

bool DestinationFile::Commit(Flush flush) {
  const int fd = static_cast<int>(handle_);
  struct stat info;
  // Pipes, terminals and devices cannot be synced; a regular file of ours must reach the
  // disk. Standard output is handed its bytes as by any filter: whoever opened it decides
  // whether they must be on disk, and syncing it could flush other writers' data too.
  const bool regular =
      flush == Flush::Now && ownsHandle_ && (replacing_ || (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)));
  if (regular && fsync(fd) != 0) {
    error_ = Reason(errno);
    Discard();
    return false;
  }
  if (!ownsHandle_) {
    handle_ = -1;
    return true;
  }
  const int folder = folder_ ? *folder_ : -1;
  // A new file takes its name directly, with no temporary name and no rename; should the
  // name have appeared meanwhile, it is replaced like any existing destination.
  if (replacing_ && unnamed_ && !targetExisted_ && LinkUnnamed(fd, folder, BaseName(target_))) {
    handle_ = -1;
    ownsHandle_ = false;
    replacing_ = false;
    if (close(fd) != 0) return Failed(error_, errno);
    if (flush == Flush::Now) fsync(folder);
    Discard();
    return true;
  }
  // From the temporary name to the rename, no signal may end the program: it would leave
  // the name behind.
  std::optional<SignalsHeld> held;
  if (replacing_ && unnamed_) {
    held.emplace();
    if (!NameUnnamed(fd, folder, target_, temporary_)) {
      error_ = Reason(errno);
      Discard();
      return false;
    }
    unnamed_ = false;
  }
  handle_ = -1;
  ownsHandle_ = false;
  if (close(fd) != 0) {
    error_ = Reason(errno);
    Discard();
    return false;
  }
  if (!replacing_) return true;
  if (renameat(folder, temporary_.c_str(), folder, BaseName(target_).c_str()) != 0) {
    error_ = Reason(errno);
    Discard();
    return false;
  }
  ForgetTemporary();
  held.reset();
  replacing_ = false;
  temporary_.clear();
  // The rename itself is made durable by syncing the folder; not every file system can.
  if (flush == Flush::Now) fsync(folder);
  Discard();
  return true;
}

void DestinationFile::Discard() {
  if (ownsHandle_ && handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
  ownsHandle_ = false;
  if (replacing_ && !temporary_.empty()) {
    unlinkat(*folder_, temporary_.c_str(), 0);
    ForgetTemporary();
  }
  folder_.reset();
  replacing_ = false;
  unnamed_ = false;
  temporary_.clear();
  newFile_.reset();
  writeBack_ = WriteBack();
  written_ = 0;
}
