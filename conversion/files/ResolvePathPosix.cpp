// POSIX: resolving a path (ResolvePath.h), through openat2 or one name at a time.
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <deque>
#include <vector>

#include "ResolvePath.h"
#include "SystemCalls.h"

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on following symbolic links
constexpr int kOpened = O_CLOEXEC | O_NOFOLLOW;

std::atomic<ResolveMethod> method{ResolveMethod::Automatic};
std::atomic<bool> openat2Missing{false};

// The names of path, empty ones and "." left out. A path that ends in a folder ("d/",
// "d/.", ".", "/") ends in "." so that its last name is that folder itself.
std::deque<std::string> Names(const std::string& path) {
  std::deque<std::string> names;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  const bool endsInFolder = path.empty() || path.back() == '/' || path == "." ||
                            (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0);
  if (names.empty() || endsInFolder || names.back() == "..") names.push_back(".");
  return names;
}

// The walk through a path, one name at a time: the folders entered so far (so that ".."
// goes back to the one before, and never above the start when beneath), the names still
// to go, and the links followed.
class Walk {
 public:
  explicit Walk(const ResolveRule& rule) : rule_(rule) {}
  ResolvedPath Run(int start, const std::string& path);

 private:
  enum class Last { Done, Followed, Failed };
  bool Enter(const std::string& name);
  bool Back();
  bool Follow(const OwnedDescriptor& link, const struct stat& info);
  Last OpenLast(const std::string& name, ResolvedPath& resolved);
  Last Opened(OwnedDescriptor file, const struct stat& info, const std::string& name, ResolvedPath& resolved);
  bool KernelFollows() const;
  bool Fail(int error) {
    error_ = error;
    return false;
  }
  int Current() const { return folders_.back().Get(); }

  const ResolveRule& rule_;
  std::vector<OwnedDescriptor> folders_;
  std::deque<std::string> names_;
  int links_ = 0;
  int error_ = 0;
};

// Whether an open with O_NOFOLLOW that failed with error may have met a link: the kernel
// answers ELOOP, or ENOTDIR when a folder was asked for (O_DIRECTORY).
bool MayBeALink(int error, int openFlags) {
  return error == ELOOP || (error == ENOTDIR && (openFlags & O_DIRECTORY) != 0);
}

ResolvedPath Failed(int error) {
  ResolvedPath resolved;
  resolved.error = error;
  return resolved;
}

ResolvedPath Walk::Run(int start, const std::string& path) {
  names_ = Names(path);
  const bool absolute = !path.empty() && path.front() == '/';
  if (absolute && rule_.beneath) return Failed(EXDEV);
  const int first = absolute ? sys.openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0)
                             : sys.openat(start, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (first < 0) return Failed(errno);
  folders_.emplace_back(first);
  ResolvedPath resolved;
  for (;;) {
    const std::string name = names_.front();
    names_.pop_front();
    if (names_.empty()) {
      const Last last = OpenLast(name, resolved);
      resolved.linksFollowed = links_;
      if (last == Last::Done) return resolved;
      if (last == Last::Failed) return Failed(error_);
    } else if (name != "." && !(name == ".." ? Back() : Enter(name))) {
      return Failed(error_);
    }
  }
}

// Goes back to the folder before, or above the start where that is allowed.
bool Walk::Back() {
  if (folders_.size() > 1) {
    folders_.pop_back();
    return true;
  }
  if (rule_.beneath) return Fail(EXDEV);
  const int parent = sys.openat(Current(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (parent < 0) return Fail(errno);
  folders_.back().Reset(parent);
  return true;
}

// Enters the folder name, following it if it is a link, making it if the rule says so.
bool Walk::Enter(const std::string& name) {
  int fd = sys.openat(Current(), name.c_str(), O_PATH | kOpened, 0);
  if (fd < 0 && errno == ENOENT && rule_.makeFolders) {
    if (sys.mkdirat(Current(), name.c_str(), 0777) != 0 && errno != EEXIST) return Fail(errno);
    fd = sys.openat(Current(), name.c_str(), O_PATH | kOpened, 0);
  }
  if (fd < 0) return Fail(errno);
  OwnedDescriptor opened(fd);
  struct stat info;
  if (sys.fstat(fd, &info) != 0) return Fail(errno);
  if (S_ISLNK(info.st_mode)) {
    if (!KernelFollows()) return Follow(opened, info);
    // The folder a kernel's link leads to lies anywhere: the folders entered before it are
    // not its parents, and ".." after it goes to its own.
    if (rule_.beneath) return Fail(EXDEV);
    fd = sys.openat(Current(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return Fail(errno);
    opened.Reset(fd);
    folders_.clear();
  } else if (!S_ISDIR(info.st_mode)) {
    return Fail(ENOTDIR);
  }
  folders_.push_back(std::move(opened));
  return true;
}

// Opens the last name by the rule. A link there is followed (its text becomes the names
// still to go) or refused; a file swapped for a link in between is opened again.
Walk::Last Walk::OpenLast(const std::string& name, ResolvedPath& resolved) {
  const int fd = sys.openat(Current(), name.c_str(), rule_.openFlags | kOpened, 0);
  const int openError = fd < 0 ? errno : 0;
  const bool special = name == "." || name == "..";
  if (openError == ENOENT && rule_.lastMayBeMissing && !special)
    return Opened(OwnedDescriptor(), {}, name, resolved);
  if (fd < 0 && !MayBeALink(openError, rule_.openFlags)) return Fail(openError), Last::Failed;
  // Opened as O_PATH, a link is opened itself; otherwise ELOOP (or ENOTDIR) tells one.
  OwnedDescriptor opened(fd >= 0 ? fd : sys.openat(Current(), name.c_str(), O_PATH | kOpened, 0));
  struct stat info;
  if (opened.Get() < 0 || sys.fstat(opened.Get(), &info) != 0) return Fail(errno), Last::Failed;
  if (!S_ISLNK(info.st_mode) && fd >= 0) return Opened(std::move(opened), info, name, resolved);
  // Not a folder, and no link to one either.
  if (!S_ISLNK(info.st_mode) && openError == ENOTDIR && !S_ISDIR(info.st_mode))
    return Fail(ENOTDIR), Last::Failed;
  if (!S_ISLNK(info.st_mode)) {
    // A link at the first open, no longer one: opened again, counted as a link.
    if (++links_ > kMaxLinks) return Fail(ELOOP), Last::Failed;
    names_.push_front(name);
    return Last::Followed;
  }
  if (!rule_.followLast) return Fail(ELOOP), Last::Failed;
  if (!KernelFollows()) return Follow(opened, info) ? Last::Followed : Last::Failed;
  OwnedDescriptor target(sys.openat(Current(), name.c_str(), rule_.openFlags | O_CLOEXEC, 0));
  if (target.Get() < 0 || sys.fstat(target.Get(), &info) != 0) return Fail(errno), Last::Failed;
  return Opened(std::move(target), info, name, resolved);
}

// Fills resolved with the file opened (or none) under name in the current folder.
Walk::Last Walk::Opened(OwnedDescriptor file, const struct stat& info, const std::string& name,
                        ResolvedPath& resolved) {
  resolved.file = std::move(file);
  resolved.info = info;
  resolved.name = name;
  if (!rule_.wantFolder) return Last::Done;
  const int fd = sys.openat(Current(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return Fail(errno), Last::Failed;
  resolved.folder = std::make_shared<const FolderHandle>(fd);
  return Last::Done;
}

// Whether links in the current folder are the kernel's own (/proc).
bool Walk::KernelFollows() const {
  struct statfs system;
  return sys.fstatfs(Current(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// Follows the link opened (as O_PATH, not followed) in the current folder: its text goes
// in front of the names still to go. The sticky-folder rule and the rule of staying
// beneath are applied to this link, the one that was opened.
bool Walk::Follow(const OwnedDescriptor& link, const struct stat& info) {
  if (++links_ > kMaxLinks) return Fail(ELOOP);
  // Some file systems give a link no size: room for the longest path then.
  std::string text(std::max<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, PATH_MAX), '\0');
  const ssize_t length = sys.readlinkat(link.Get(), "", text.data(), text.size());
  if (length < 0) return Fail(errno);
  if (length == 0) return Fail(ENOENT);
  if (static_cast<std::size_t>(length) >= text.size()) return Fail(ENAMETOOLONG);
  text.resize(static_cast<std::size_t>(length));
  const bool absolute = text.front() == '/';
  if (absolute && rule_.beneath) return Fail(EXDEV);
  struct stat folder;
  if (sys.fstat(Current(), &folder) != 0) return Fail(errno);
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  if (shared && info.st_uid != folder.st_uid && info.st_uid != geteuid()) return Fail(EACCES);
  const std::deque<std::string> target = Names(text);
  names_.insert(names_.begin(), target.begin(), target.end());
  if (!absolute) return true;
  const int root = sys.openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (root < 0) return Fail(errno);
  folders_.clear();
  folders_.emplace_back(root);
  return true;
}

// The folder of path's last name without a link on the way, in one call (openat2); a
// plain name is in start itself. -1 with errno if it cannot be had so.
int OpenFolderAtOnce(int start, const std::string& parent, const ResolveRule& rule) {
  if (parent.empty() && !rule.wantFolder) return start;
  open_how how{};
  how.flags = (rule.wantFolder ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | (rule.beneath ? RESOLVE_BENEATH : 0);
  const char* name = parent.empty() ? "." : parent.c_str();
  const int fd = sys.openat2(start, name, &how, sizeof how);
  // EPERM: what a seccomp filter older than the call answers, as container runtimes did.
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) openat2Missing = true;
  return fd;
}

// A path without links: its folder, then its last name. False when the walk must do it
// (a link on the way, no openat2, folders to make).
bool ResolveAtOnce(int start, const std::string& path, const ResolveRule& rule, ResolvedPath& resolved) {
  if (method != ResolveMethod::Automatic || openat2Missing) return false;
  const auto slash = path.rfind('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
  if (last.empty() || last == "." || last == "..") return false;
  const int folderFd = OpenFolderAtOnce(start, parent, rule);
  if (folderFd < 0 && folderFd != start) {
    if (errno == ENOSYS || errno == EPERM || errno == ELOOP || errno == EAGAIN ||
        (errno == ENOENT && rule.makeFolders))
      return false;
    resolved.error = errno;
    return true;
  }
  OwnedDescriptor folder(folderFd == start ? -1 : folderFd);
  OwnedDescriptor file(sys.openat(folderFd, last.c_str(), rule.openFlags | kOpened, 0));
  if (file.Get() < 0 && MayBeALink(errno, rule.openFlags)) return false;
  const bool missing = file.Get() < 0 && errno == ENOENT && rule.lastMayBeMissing;
  if ((file.Get() < 0 && !missing) || (file.Get() >= 0 && sys.fstat(file.Get(), &resolved.info) != 0)) {
    resolved.error = errno;
    return true;
  }
  if (file.Get() >= 0 && S_ISLNK(resolved.info.st_mode)) return false;  // opened as O_PATH
  resolved.file = std::move(file);
  resolved.name = last;
  if (rule.wantFolder) resolved.folder = std::make_shared<const FolderHandle>(folder.Release());
  return true;
}

}  // namespace

OwnedDescriptor& OwnedDescriptor::operator=(OwnedDescriptor&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

void OwnedDescriptor::Reset(int fd) {
  if (fd_ >= 0) sys.close(fd_);
  fd_ = fd;
}

void SetResolveMethod(ResolveMethod chosen) {
  method = chosen;
  openat2Missing = false;
}

ResolvedPath ResolvePath(int start, const std::string& path, const ResolveRule& rule) {
  if (path.empty()) return Failed(ENOENT);
  ResolvedPath resolved;
  if (ResolveAtOnce(start, path, rule, resolved)) return resolved;
  return Walk(rule).Run(start, path);
}
