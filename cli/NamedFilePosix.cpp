// POSIX: names given on the command line become files through ResolvePath, once.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "NamedFile.h"
#include "Options.h"
#include "Platform.h"
#include "ResolvePath.h"
#include "SystemCalls.h"

namespace {

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  struct stat info;
  if (sys.fstat(fd, &info) != 0) return std::nullopt;
  return IdentityFromStat(info);
}

// The standard streams' identities, asked once: their descriptors never change in a run.
const std::optional<FileIdentity>& StreamIdentity(int fd) {
  static const std::optional<FileIdentity> output = IdentityOfDescriptor(STDOUT_FILENO);
  static const std::optional<FileIdentity> error = IdentityOfDescriptor(STDERR_FILENO);
  return fd == STDOUT_FILENO ? output : error;
}

// The standard stream (1, 2) whose file is identity, if any.
std::optional<int> StreamOf(const FileIdentity& identity) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO})
    if (StreamIdentity(fd) == identity) return fd;
  return std::nullopt;
}

Failure SystemFailure(const std::string& path, int error) { return FileFailure(path, SystemError(error)); }

OutputTarget Refused(const Failure& failure) {
  OutputTarget target;
  target.failure = failure;
  return target;
}

// How a name is resolved: links followed, the last name opened with flags.
ResolveRule Rule(int flags) {
  ResolveRule rule;
  rule.openFlags = flags;
  return rule;
}

OpenedSource Opened(ResolvedPath& resolved) {
  const bool regular = S_ISREG(resolved.info.st_mode);
  OpenedSource opened;
  opened.handle = resolved.file.Release();
  opened.size = regular ? resolved.info.st_size : -1;
  if (regular) opened.version = VersionFromStat(resolved.info);
  return opened;
}

// Whether the folder fd is the folder outer or lies inside it, by identity: fd's own, then
// each parent's as the kernel's ".." gives it, up to the root (whatever names reached it:
// a link, a bind mount). 1 or 0; -1 with errno when a parent cannot be looked at.
int InsideFolder(int fd, const FileIdentity& outer) {
  OwnedDescriptor current(sys.openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
  struct stat info;
  if (current.Get() < 0 || sys.fstat(current.Get(), &info) != 0) return -1;
  for (;;) {
    if (IdentityFromStat(info) == outer) return 1;
    OwnedDescriptor parent(sys.openat(current.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    struct stat above;
    if (parent.Get() < 0 || sys.fstat(parent.Get(), &above) != 0) return -1;
    if (above.st_dev == info.st_dev && above.st_ino == info.st_ino) return 0;  // the root
    current = std::move(parent);
    info = above;
  }
}

}  // namespace

const char* OwnStreamReason(const FileIdentity& file) {
  const auto stream = StreamOf(file);
  if (!stream) return nullptr;
  return *stream == STDOUT_FILENO ? kOwnOutputReason : kOwnErrorReason;
}

std::optional<Failure> OpenNamed(FoundFile& file, bool recursive, bool replacing, bool& isFolder) {
  // A source named is read as it comes, even a pipe that has no writer yet.
  ResolveRule rule = Rule(O_RDONLY);
  rule.wantFolder = replacing;
  ResolvedPath resolved = ResolvePath(AT_FDCWD, file.path, rule);
  if (resolved.error != 0) return SystemFailure(file.path, resolved.error);
  isFolder = S_ISDIR(resolved.info.st_mode);
  if (isFolder && !recursive) return SystemFailure(file.path, EISDIR);
  file.identity = IdentityFromStat(resolved.info);
  if (S_ISREG(resolved.info.st_mode))
    if (const char* reason = OwnStreamReason(*file.identity)) return Failure{file.path, reason};
  file.folder = resolved.folder;
  file.name = resolved.name;
  file.inFolder = true;
  file.opened = Opened(resolved);
  return std::nullopt;
}

void WalkNamed(FoundFile& folder, const WalkRules& rules, const std::function<void(FoundFile&)>& found,
               const std::function<void(const Failure&)>& failed) {
  const auto opened = std::make_shared<const FolderHandle>(std::exchange(folder.opened.handle, -1));
  if (rules.skipped) {
    const int inside = InsideFolder(static_cast<int>(opened->Get()), *rules.skipped);
    if (inside < 0) return failed(SystemFailure(folder.path, errno));
    if (inside > 0) return failed({folder.path, kInsideOutputReason});
  }
  WalkOpenedFolder(opened, folder.path, folder.relative, rules, found, failed);
}

// The destination: a descriptor that its name reaches is written through (checked open
// before the source takes a number); otherwise its folder and name.
std::optional<Failure> ResolveJob(ConversionJob& job) {
  if (job.destination != kStandardStream) {
    if ((job.destinationDescriptor = DescriptorNamedBy(job.destination)) &&
        sys.descriptorFlags(*job.destinationDescriptor) == -1)
      return SystemFailure(job.destination, EBADF);
  }
  std::optional<FileIdentity> source = IdentityOfDescriptor(STDIN_FILENO);
  if (job.source != kStandardStream) {
    ResolvedPath resolved = ResolvePath(AT_FDCWD, job.source, Rule(O_RDONLY));
    if (resolved.error != 0) return SystemFailure(job.source, resolved.error);
    if (S_ISDIR(resolved.info.st_mode)) return SystemFailure(job.source, EISDIR);
    source = IdentityFromStat(resolved.info);
    job.opened = Opened(resolved);
  }
  if (job.destination == kStandardStream || job.destinationDescriptor) return std::nullopt;
  ResolveRule rule = Rule(O_PATH);
  rule.lastMayBeMissing = rule.wantFolder = true;
  ResolvedPath resolved = ResolvePath(AT_FDCWD, job.destination, rule);
  if (resolved.error != 0) return SystemFailure(job.destination, resolved.error);
  if (resolved.file.Get() >= 0) {
    const FileIdentity identity = IdentityFromStat(resolved.info);
    if ((job.destinationDescriptor = StreamOf(identity))) return std::nullopt;
    if (S_ISDIR(resolved.info.st_mode)) return SystemFailure(job.destination, EISDIR);
    // A device or a pipe takes the bytes through its name, as it stands.
    if (!S_ISREG(resolved.info.st_mode)) return std::nullopt;
    job.inPlace = source == identity && job.source != kStandardStream;
  }
  job.destinationFolder = resolved.folder;
  job.destinationName = resolved.name;
  return std::nullopt;
}

OutputRoot OpenOutputRoot(const std::string& path) {
  OutputRoot root;
  root.path = path;
  ResolvedPath resolved = ResolvePath(AT_FDCWD, path, Rule(O_RDONLY | O_DIRECTORY));
  if (resolved.error != 0) {
    root.error = SystemText(resolved.error);
    return root;
  }
  root.identity = IdentityFromStat(resolved.info);
  root.folder = std::make_shared<const FolderHandle>(resolved.file.Release());
  return root;
}

namespace {

std::string ParentOf(const std::string& relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

OutputTarget Reached(ResolvedPath& resolved, const SharedFolder& folder) {
  OutputTarget target;
  target.folder = folder;
  target.name = resolved.name;
  if (resolved.file.Get() >= 0) target.existing = IdentityFromStat(resolved.info);
  return target;
}

}  // namespace

OutputTarget ReachOutput(OutputRoot& root, const std::string& relative, const std::string& path,
                         bool makeFolders) {
  // The files of one folder come one after the other: the next name in the folder entered
  // last, without following a link (a link is reached from the root, beneath it).
  const std::string parent = ParentOf(relative);
  if (root.entered && parent == root.enteredParent) {
    const std::string name = relative.substr(parent.empty() ? 0 : parent.size() + 1);
    ResolveRule inFolder = Rule(O_PATH);
    inFolder.followLast = false;
    inFolder.lastMayBeMissing = true;
    ResolvedPath resolved = ResolvePath(static_cast<int>(root.entered->Get()), name, inFolder);
    if (resolved.error == 0) return Reached(resolved, root.entered);
    if (resolved.error != ELOOP) return Refused(SystemFailure(path, resolved.error));
  }
  ResolveRule beneath = Rule(O_PATH);
  beneath.beneath = beneath.lastMayBeMissing = beneath.wantFolder = true;
  beneath.makeFolders = makeFolders;
  ResolvedPath resolved = ResolvePath(static_cast<int>(root.folder->Get()), relative, beneath);
  if (resolved.error == EXDEV) return Refused(Failure{path, kLeadsOutReason});
  if (resolved.error != 0) return Refused(SystemFailure(path, resolved.error));
  // Through a link, the folder reached is not that of the name's parent.
  if (resolved.linksFollowed == 0) {
    root.entered = resolved.folder;
    root.enteredParent = parent;
  }
  return Reached(resolved, resolved.folder);
}
