// POSIX file access. Files are opened without any translation: on POSIX bytes are bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "FileAccess.h"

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

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

SourceFile::~SourceFile() { Close(); }

bool SourceFile::Open(const std::string& path) {
  Close();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = Reason(errno);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    error_ = Reason(S_ISDIR(info.st_mode) ? EISDIR : errno);
    close(fd);
    return false;
  }
  handle_ = fd;
  ownsHandle_ = true;
  return true;
}

bool SourceFile::OpenStandardInput() {
  Close();
  handle_ = STDIN_FILENO;
  ownsHandle_ = false;
  return true;
}

std::int64_t SourceFile::Size() {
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
}

DestinationFile::~DestinationFile() { Discard(); }

bool DestinationFile::Open(const std::string& path) {
  Discard();
  if (path.empty()) {
    error_ = Reason(ENOENT);
    return false;
  }
  int error = 0;
  if (!ResolveLinks(path, target_, error)) {
    error_ = Reason(error);
    return false;
  }
  struct stat info;
  targetExisted_ = stat(target_.c_str(), &info) == 0;
  if (!targetExisted_ && errno != ENOENT) {
    error_ = Reason(errno);
    return false;
  }
  mode_t mode = 0666 & ~CurrentUmask();
  if (targetExisted_) {
    if (S_ISDIR(info.st_mode)) {
      error_ = Reason(EISDIR);
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      // A device or a pipe cannot be replaced; it takes the bytes as they come.
      const int fd = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) {
        error_ = Reason(errno);
        return false;
      }
      handle_ = fd;
      ownsHandle_ = true;
      return true;
    }
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
      error_ = Reason(errno);
      return false;
    }
    mode = info.st_mode & 07777;
  }
  std::string name = Folder(target_) + "/." + BaseName(target_) + ".XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error_ = Reason(errno);
    return false;
  }
  handle_ = fd;
  ownsHandle_ = true;
  replacing_ = true;
  temporary_ = name;
  if (targetExisted_ && geteuid() == 0 && fchown(fd, info.st_uid, info.st_gid) != 0) {
    // Keeping the owner is a courtesy; the content is what matters.
  }
  if (fchmod(fd, mode) != 0) {
    error_ = Reason(errno);
    Discard();
    return false;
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

bool DestinationFile::Commit() {
  const int fd = static_cast<int>(handle_);
  struct stat info;
  // Pipes, terminals and devices cannot be synced; a regular file of ours must reach the
  // disk. Standard output is handed its bytes as by any filter: whoever opened it decides
  // whether they must be on disk, and syncing it could flush other writers' data too.
  const bool regular = ownsHandle_ && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular && fsync(fd) != 0) {
    error_ = Reason(errno);
    Discard();
    return false;
  }
  if (!ownsHandle_) {
    handle_ = -1;
    return true;
  }
  handle_ = -1;
  ownsHandle_ = false;
  if (close(fd) != 0) {
    error_ = Reason(errno);
    Discard();
    return false;
  }
  if (!replacing_) return true;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    error_ = Reason(errno);
    Discard();
    return false;
  }
  replacing_ = false;
  temporary_.clear();
  // The rename itself is made durable by syncing the folder; not every file system can.
  const int folder = open(Folder(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

void DestinationFile::Discard() {
  if (ownsHandle_ && handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
  ownsHandle_ = false;
  if (replacing_) unlink(temporary_.c_str());
  replacing_ = false;
  temporary_.clear();
  writeBack_ = WriteBack();
  written_ = 0;
}
